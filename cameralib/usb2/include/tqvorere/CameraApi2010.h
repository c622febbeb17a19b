#pragma once

// The 2010 form of the USB2 camera library's exported interface ("ZathDeviceSDK.dll", and
// the Ombr camera's own "OmbrDeviceSDK.dll", which offers 37 of its names). Clients bind
// the names at run time: every name has its function-pointer type below, and the tables
// list the names each device plug-in binds, in binding order.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tqvorere2010 {

// Library files, loaded by file name from the application's Device folder.
inline constexpr const char* kZathLibraryFile = "ZathDeviceSDK.dll";
inline constexpr const char* kOmbrLibraryFile = "OmbrDeviceSDK.dll";

// Result codes.
enum Result {
    kOk = 1,
    kRefused = 0,  // no camera, a refused request or a failed operation
    kFailed = -1,
    kNoMemory = -2,
    kNotSupported = -4,
};

// Stage flag of the frame callback.
enum Stage {
    // The raw frame after row de-interleaving, dead-pixel correction and cropping: rows of
    // the sensor's line width (2560 samples on the Zath camera) at the mode's crop height,
    // not yet binned; one byte per sample, or with high bit depth two bytes per sample,
    // little-endian, the 12-bit value times 16.
    kStageRaw = 0,
    // The processed image: output width x height pixels of blue, green, red bytes, rows
    // top to bottom, mirrored when horizontal flip is on, never vertically flipped yet.
    kStageRgb = 1,
};

// Samples per row of a stage-0 frame; its rows are as many as the output height that
// CameraGetImageSize gives (the crop height equals it in every mode of both cameras).
inline constexpr int kZathRawLineWidth = 2560;
inline constexpr int kOmbrRawLineWidth = 1360;

// The client's frame callback: called twice per frame on the library's callback thread
// (and on the caller's thread while a still is processed); the frame is valid only during
// the call; the result is ignored.
using FrameCallback = int (*)(unsigned char* frame, int stage);

// The hidden windows handed to CameraInit (display window, message window).
using WindowHandle = void*;

// lParam of the frame-read message the library posts to the message window after every
// frame read (wParam 0).
enum FrameReadResult { kFrameIncomplete = 0, kFrameComplete = 1, kFrameReadError = -1 };

// Type flags of CameraCaptureFile / CameraSaveCurrentImage and the suffixes the library
// appends to the path it is given.
inline constexpr int kCaptureJpeg = 1;
inline constexpr int kCaptureBmp = 2;
inline constexpr int kCaptureRaw = 4;
inline constexpr const char* kCaptureJpegSuffix = ".jpg";
inline constexpr const char* kCaptureBmpSuffix = ".bmp";
inline constexpr const char* kCaptureRawSuffix = ".RAW";

// Function types, by name.
using CameraInitFn = int (*)(FrameCallback callback, int resolutionMode, WindowHandle displayWindow,
                             WindowHandle messageWindow);
using CameraVoidFn = int (*)();  // CameraUnInit, CameraPlay, CameraPause, CameraStop, CameraWaiteVsync,
                                 // CameraSetSnapMode, CameraEnableDeadPixelCorrection
using CameraSetIntFn = int (*)(int value);  // every one-value setter, CameraSetVideoMessage,
                                            // CameraDisplayEnable, CameraRestartLongExposure,
                                            // CameraSaveParameter, CameraReadParameter
using CameraGetIntFn = int (*)(int* value);  // CameraGetAeState, CameraGetAWBState,
                                             // CameraGetExposureTime, CameraGetColorEnhancement,
                                             // CameraGetDataWide, CameraGetMonochrome,
                                             // CameraGetLongExpPower, CameraGetRowTime
using CameraGetByteFn = int (*)(std::uint8_t* value);  // CameraGetAeTarget, CameraGetGamma,
                                                       // CameraGetContrast, CameraGetSaturation,
                                                       // CameraGetFrameSpeed, CameraGetDataSel,
                                                       // CameraGetBlackLevel,
                                                       // CameraGetCurrentParameterTeam
using CameraGetUInt16Fn = int (*)(std::uint16_t* value);  // CameraGetAnalogGain, CameraGetMaxExposureTime
using CameraSetGainFn = int (*)(int red, int green, int blue);
using CameraGetGainFn = int (*)(int* red, int* green, int* blue);
using CameraSetMirrorFn = int (*)(int axis, int on);
using CameraGetMirrorFn = int (*)(int axis, int* on);
using CameraRectFn = int (*)(int x, int y, int width, int height);  // CameraSetWBWindow, CameraSetROI
using CameraGetROIFn = int (*)(std::uint16_t* x, std::uint16_t* y, std::uint16_t* width, std::uint16_t* height);
using CameraGetImageSizeFn = int (*)(int* width, int* height);
using CameraGetImageDateFn = int (*)(unsigned char* destination);
using CameraCaptureFileFn = int (*)(const char* pathWithoutSuffix, int typeFlags, int jpegQuality);
using CameraSaveCurrentImageFn = CameraCaptureFileFn;
// The Ombr library's capture: JPEG files at quality 80.
using OmbrCameraCaptureFileFn = int (*)(const char* pathWithoutSuffix, int typeFlags);
using CameraWriteSNFn = int (*)(const char* data, int length);
using CameraReadSNFn = int (*)(char* buffer, int length);

// The names the Zath device binds, in binding order.
inline constexpr const char* kZathBoundNames[] = {
    "CameraGetDataWide", "CameraSetDataWide", "CameraGetImageDate", "_CameraReadSN@8",
    "_CameraWriteSN@8", "CameraSaveCurrentImage", "CameraGetMaxExposureTime", "CameraSetMirror",
    "CameraGetMirror", "CameraSetWBWindow", "CameraEnableDeadPixelCorrection",
    "CameraSetVideoMessage", "CameraPause", "CameraInit", "CameraUnInit", "CameraPlay",
    "CameraStop", "CameraCaptureFile", "CameraGetImageSize", "CameraSetAeState",
    "CameraGetAeState", "CameraSetAWBState", "CameraGetAWBState", "CameraSetAeTarget",
    "CameraGetAeTarget", "CameraSetExposureTime", "CameraGetExposureTime", "CameraSetAnalogGain",
    "CameraGetAnalogGain", "CameraSetGain", "CameraGetGain", "CameraSetGamma", "CameraGetGamma",
    "CameraSetColorEnhancement", "CameraGetColorEnhancement", "CameraSetSaturation",
    "CameraGetSaturation", "CameraSetContrast", "CameraGetContrast", "CameraSetMonochrome",
    "CameraGetMonochrome", "CameraSetFrameSpeed", "CameraGetFrameSpeed", "CameraSaveParameter",
    "CameraReadParameter", "CameraGetCurrentParameterTeam", "CameraGetRowTime",
};
static_assert(sizeof(kZathBoundNames) / sizeof(kZathBoundNames[0]) == 47);

// The names the Ombr device binds, in binding order: all of its library's exports.
inline constexpr const char* kOmbrBoundNames[] = {
    "CameraSetMirror", "CameraSetROI", "CameraGetROI", "CameraInit", "CameraUnInit", "CameraPlay",
    "CameraStop", "CameraCaptureFile", "CameraGetImageSize", "CameraSetAeState",
    "CameraGetAeState", "CameraSetAWBState", "CameraGetAWBState", "CameraSetAeTarget",
    "CameraGetAeTarget", "CameraSetExposureTime", "CameraGetExposureTime", "CameraSetAnalogGain",
    "CameraGetAnalogGain", "CameraSetGain", "CameraGetGain", "CameraSetGamma", "CameraGetGamma",
    "CameraSetColorEnhancement", "CameraGetColorEnhancement", "CameraSetSaturation",
    "CameraGetSaturation", "CameraSetContrast", "CameraGetContrast", "CameraSetMonochrome",
    "CameraGetMonochrome", "CameraSetFrameSpeed", "CameraGetFrameSpeed", "CameraSaveParameter",
    "CameraReadParameter", "CameraGetCurrentParameterTeam", "CameraGetRowTime",
};
static_assert(sizeof(kOmbrBoundNames) / sizeof(kOmbrBoundNames[0]) == 37);

// The serial-number functions carry 32-bit Windows call decorations in their names ("@8":
// eight bytes of arguments). ELF reserves '@' for symbol versions, so the library exports
// them under plain names; resolve a bound name through this.
inline const char* exportedSymbol(const char* boundName)
{
    if (std::strcmp(boundName, "_CameraWriteSN@8") == 0) return "CameraWriteSN";
    if (std::strcmp(boundName, "_CameraReadSN@8") == 0) return "CameraReadSN";
    return boundName;
}

}  // namespace tqvorere2010
