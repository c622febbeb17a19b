#pragma once

#include <cstdint>

#include "CameraLibrary.h"

// The 2010 form of the USB2 camera library's exported functions, as the Zath and Ombr
// plug-ins call them. Functions whose form did not change keep their 2012 types
// (CameraLibrary.h); these are the ones that differ.
namespace CameraDevice::Usb2 {

// Called twice per frame on the library's callback thread: stage 0 with the cropped raw
// frame before the library's pipeline, stage 1 with its RGB24 image (blue first, rows top
// to bottom) after it. Both buffers are valid only during the call.
using StagedFrameCallback = int (*)(unsigned char* frame, int stage);
inline constexpr int kRawStage = 0;
inline constexpr int kImageStage = 1;

using CameraInit2010Fn = int (*)(StagedFrameCallback callback, int resolution, WindowHandle display,
                                 WindowHandle messageWindow);
// The 2010 build: path without suffix, type flags, JPEG quality.
using CameraCaptureFileZathFn = int (*)(const char* pathWithoutSuffix, int typeFlags, int jpegQuality);
// The Ombr camera's library: path without suffix, type flags.
using CameraCaptureFileOmbrFn = int (*)(const char* pathWithoutSuffix, int typeFlags);
using CameraGetByteFn = int (*)(std::uint8_t* value);  // CameraGetFrameSpeed

// Both 2010 libraries write their raw captures with an upper-case suffix.
inline constexpr const char* kCaptureRawSuffix2010 = ".RAW";

// The names the Zath plug-in binds, in binding order. The 2010 build exports the two
// serial-number functions under these decorated names.
inline constexpr const char* kZathBoundFunctionNames[] = {
    "CameraGetDataWide", "CameraSetDataWide", "CameraGetImageDate", "_CameraReadSN@8",
    "_CameraWriteSN@8", "CameraSaveCurrentImage", "CameraGetMaxExposureTime", "CameraSetMirror",
    "CameraGetMirror", "CameraSetWBWindow", "CameraEnableDeadPixelCorrection",
    "CameraSetVideoMessage", "CameraPause", "CameraInit", "CameraUnInit", "CameraPlay",
    "CameraStop", "CameraCaptureFile", "CameraGetImageSize", "CameraSetAeState", "CameraGetAeState",
    "CameraSetAWBState", "CameraGetAWBState", "CameraSetAeTarget", "CameraGetAeTarget",
    "CameraSetExposureTime", "CameraGetExposureTime", "CameraSetAnalogGain", "CameraGetAnalogGain",
    "CameraSetGain", "CameraGetGain", "CameraSetGamma", "CameraGetGamma", "CameraSetColorEnhancement",
    "CameraGetColorEnhancement", "CameraSetSaturation", "CameraGetSaturation", "CameraSetContrast",
    "CameraGetContrast", "CameraSetMonochrome", "CameraGetMonochrome", "CameraSetFrameSpeed",
    "CameraGetFrameSpeed", "CameraSaveParameter", "CameraReadParameter",
    "CameraGetCurrentParameterTeam", "CameraGetRowTime",
};
static_assert(sizeof(kZathBoundFunctionNames) / sizeof(kZathBoundFunctionNames[0]) == 47);

// The names the Ombr plug-in binds, in binding order.
inline constexpr const char* kOmbrBoundFunctionNames[] = {
    "CameraSetMirror", "CameraSetROI", "CameraGetROI", "CameraInit", "CameraUnInit", "CameraPlay",
    "CameraStop", "CameraCaptureFile", "CameraGetImageSize", "CameraSetAeState", "CameraGetAeState",
    "CameraSetAWBState", "CameraGetAWBState", "CameraSetAeTarget", "CameraGetAeTarget",
    "CameraSetExposureTime", "CameraGetExposureTime", "CameraSetAnalogGain", "CameraGetAnalogGain",
    "CameraSetGain", "CameraGetGain", "CameraSetGamma", "CameraGetGamma", "CameraSetColorEnhancement",
    "CameraGetColorEnhancement", "CameraSetSaturation", "CameraGetSaturation", "CameraSetContrast",
    "CameraGetContrast", "CameraSetMonochrome", "CameraGetMonochrome", "CameraSetFrameSpeed",
    "CameraGetFrameSpeed", "CameraSaveParameter", "CameraReadParameter",
    "CameraGetCurrentParameterTeam", "CameraGetRowTime",
};
static_assert(sizeof(kOmbrBoundFunctionNames) / sizeof(kOmbrBoundFunctionNames[0]) == 37);

}  // namespace CameraDevice::Usb2
