#pragma once

#include <cstdint>

// The 2012 form of the USB2 camera library's exported functions, as the device plug-in
// calls them. The library is bound by name at run time; every entry of the device's
// name-to-function table is cast to one of these types before it is called.
namespace CameraDevice::Usb2 {

// The hidden message window handed to CameraInit (display and message window alike).
using WindowHandle = void*;

// Called by the library on its callback thread with the newest raw frame (w x h bytes,
// valid only during the call).
using FrameCallback = int (*)(unsigned char* raw);

using CameraInitFn = int (*)(FrameCallback callback, int resolution, WindowHandle display,
                             int cameraNumber, WindowHandle messageWindow);
using CameraVoidFn = int (*)();  // CameraPlay, CameraStop, CameraUnInit, CameraLoadDefault
using CameraGetMultiCameraNumberFn = int (*)(std::uint8_t* count, std::uint8_t* savedResolution,
                                             std::uint8_t* reserved);
using CameraSetVideoMessageFn = int (*)(int message);
using CameraGetImageSizeFn = int (*)(int* width, int* height);
using CameraISPFn = unsigned char* (*)(const unsigned char* raw);
using CameraCaptureFileFn = int (*)(const char* pathWithoutSuffix, int typeFlags, int jpegQuality,
                                    int resolution);
using CameraRectFn = int (*)(int x, int y, int width, int height);  // CameraSetROI, CameraSetWBWindow
using CameraGetROIFn = int (*)(std::uint16_t* x, std::uint16_t* y, std::uint16_t* width,
                               std::uint16_t* height);
using CameraSetIntFn = int (*)(int value);  // every single-value setter
using CameraSetGainFn = int (*)(int red, int green, int blue);
using CameraGetGainFn = int (*)(int* red, int* green, int* blue);
using CameraSetMirrorFn = int (*)(int axis, int on);
using CameraGetIntFn = int (*)(int* value);                 // CameraGetExposureTime, CameraGetAWBState
using CameraGetRowTimeFn = int (*)(std::uint32_t* microsecondsPerRow);
using CameraGetUInt16Fn = int (*)(std::uint16_t* value);    // CameraGetAnalogGain, CameraGetMaxExposureTime

// Type flags of CameraCaptureFile and the suffixes the library appends to the path.
inline constexpr int kCaptureBmp = 2;
inline constexpr int kCaptureRaw = 4;
inline constexpr const char* kCaptureRawSuffix = ".raw";
inline constexpr const char* kCaptureBmpSuffix = ".bmp";
// The JPEG quality the plug-ins capture with.
inline constexpr int kCaptureJpegQuality = 80;

// Every name the device binds, in binding order.
inline constexpr const char* kBoundFunctionNames[] = {
    "CameraGetMultiCameraNumber", "CameraCaptureToBuf", "CameraSetLightFrquency",
    "CameraGetLightFrquency", "CameraSetGpio", "CameraReadGpio", "CameraWriteGpio",
    "CameraSetROI", "CameraGetROI", "CameraSetDisplayWindow", "CameraSetB2RGBMode",
    "CameraGetB2RGBMode", "CameraWriteSN", "CameraReadSN", "CameraLoadDefault", "CameraReadBN",
    "SaveBmpFile", "CameraInitDeadPixel", "CameraISP", "CameraDisplayRGB24",
    "CameraSaveCurrentImage", "CameraGetMaxExposureTime", "CameraSetMirror", "CameraGetMirror",
    "CameraSetWBWindow", "CameraEnableDeadPixelCorrection", "CameraSetVideoMessage", "CameraInit",
    "CameraUnInit", "CameraPlay", "CameraStop", "CameraCaptureFile", "CameraGetImageSize",
    "CameraSetAeState", "CameraGetAeState", "CameraSetAWBState", "CameraGetAWBState",
    "CameraSetAeTarget", "CameraGetAeTarget", "CameraSetExposureTime", "CameraGetExposureTime",
    "CameraSetAnalogGain", "CameraGetAnalogGain", "CameraSetGain", "CameraGetGain",
    "CameraSetGamma", "CameraGetGamma", "CameraSetColorEnhancement", "CameraGetColorEnhancement",
    "CameraSetSaturation", "CameraGetSaturation", "CameraSetContrast", "CameraGetContrast",
    "CameraSetMonochrome", "CameraGetMonochrome", "CameraSetFrameSpeed", "CameraGetFrameSpeed",
    "CameraSaveParameter", "CameraReadParameter", "CameraGetCurrentParameterTeam",
    "CameraGetRowTime",
};
static_assert(sizeof(kBoundFunctionNames) / sizeof(kBoundFunctionNames[0]) == 61);

}  // namespace CameraDevice::Usb2
