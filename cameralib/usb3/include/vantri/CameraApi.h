/*
 * Declares the library's C interface from one table, so that a function's signature is written
 * once and its three exported forms cannot drift apart. Each table entry is handed to a macro
 * given by the user of the table; here that macro produces prototypes, while the argument column
 * is there for a user that has to write calls. A client lists the devices, opens one by name to
 * get a camera id, passes that id to the other per-camera calls, starts the stream, and finally
 * stops and closes the camera.
 */
#pragma once

// Exported interface of the USB3 camera library VANTRI_VORERE (libVANTRI_VORERE.so).
//
// Every function of the table below is exported three times: as Camera<Name>, which
// forwards to one of its twins by the driver-model mode that CameraGetDevList fixes, and
// as the twins Halix1_Camera<Name> (legacy logic drivers) and Halix2_Camera<Name>
// (new-model drivers), which clients may also call directly. CameraSetExposureTime is
// exported without twins. Records, callbacks and status codes: HalixTypes.h.
//
// No exception leaves an exported function: one that fails inside answers HALIX_NO_MEMORY
// when memory ran out and HALIX_ERROR otherwise (CameraISP and CameraSetCallbackFunc
// answer null), after a line in the platform log.
//
// Calls from inside a frame callback, which runs on the camera's own streaming thread:
// - CameraISP on the frame in hand, every parameter getter and setter, captures and the
//   recording functions work;
// - CameraStop of the camera works: the stream ends once the callback returns, and no
//   further callback follows; CameraPlay after it (in the same callback or later) starts
//   the stream again;
// - CameraUnInit and CameraReinit are refused with HALIX_NOT_SUPPORTED and change nothing:
//   the streaming thread is still using the camera. Close the camera from another thread.
// A stop or close from another thread waits for a callback in progress and joins the
// streaming thread without holding a lock that the callback may take; stop and close of
// one camera may come from two threads at once.

#include <cstdint>

#include <vantri/HalixTypes.h>

#if defined(VANTRI_BUILDING)
// Used while the library itself is built. Default visibility keeps a function exported even when
// the build hides symbols by default. extern "C" switches off C++ name mangling, so the exported
// symbol is the plain name and a program that loads the library at run time can look it up with
// dlsym as "CameraPlay". It also rules out overloading: two functions with one name and different
// parameters cannot both be exported, which is why variants need names of their own, such as Init,
// InitEx and Init2.
#define VANTRI_API extern "C" __attribute__((visibility("default")))
#else
// Clients only refer to the functions, so they need no visibility attribute, but the linkage must
// be the same as in the library's build: without extern "C" a client would ask the linker for a
// mangled C++ name that the library does not export. The prefix covers a single declaration, so it
// has to be repeated on every exported function. A build of the library without VANTRI_BUILDING
// still compiles, but its exports then depend on the compiler's default visibility.
#define VANTRI_API extern "C"
#endif

// X(result type, name after "Camera", (parameters), (arguments)) for each function with
// twins, grouped as the library documents them. Byte values (gamma, contrast, saturation,
// sharpness, edge gain, AE target, light frequency) travel in int parameters of which the
// low byte is used; their getters write one byte.
#define VANTRI_CAMERA_FUNCTIONS(X)                                                                          \
    /* Device list, open and close */                                                                     \
    X(int, GetDevList, (HalixDeviceInfo * list, int* count), (list, count))                                \
    X(int, Init, (HalixFrameCallback callback, const char* name, HalixWindow window, int* cameraId),       \
      (callback, name, window, cameraId))                                                                  \
    X(int, InitEx, (const char* name, int* cameraId), (name, cameraId))                                    \
    X(int, Init2, (HalixFrameCallback2 callback, const char* name, HalixWindow window, int* status,         \
                   int* cameraId), (callback, name, window, status, cameraId))                             \
    X(int, Init_test, (HalixFrameCallback callback, const char* name, HalixWindow window, int* cameraId,    \
                       int testValue), (callback, name, window, cameraId, testValue))                      \
    X(int, InitEx_test, (const char* name, int* cameraId, int testValue), (name, cameraId, testValue))     \
    X(int, Init2_test, (HalixFrameCallback2 callback, const char* name, HalixWindow window, int* status,    \
                        int* cameraId, int testValue), (callback, name, window, status, cameraId, testValue)) \
    X(int, UnInit, (int cameraId), (cameraId))                                                             \
    X(int, Reinit, (int cameraId), (cameraId))                                                             \
    X(int, GetSDKVersion, (HalixVersion * version), (version))                                             \
    X(int, GetConnectionStatus, (int cameraId, int* status), (cameraId, status))                           \
    X(int, GetCapability, (int cameraId, HalixCapability* capability), (cameraId, capability))             \
    X(int*, SetCallbackFunc, (int cameraId, HalixFrameCallback2 callback, int* status),                    \
      (cameraId, callback, status))                                                                        \
    X(int, ShowSettingPage, (int cameraId, HalixWindow parent, int page), (cameraId, parent, page))        \
    X(int, GetPropertyPageInfo, (int cameraId, void* info, int page), (cameraId, info, page))              \
    X(int, Control, (int cameraId, int code, int value, void* data), (cameraId, code, value, data))        \
    /* Streaming and frame access */                                                                      \
    X(int, Play, (int cameraId), (cameraId))                                                               \
    X(int, Stop, (int cameraId), (cameraId))                                                               \
    X(int, Pause, (int cameraId), (cameraId))                                                              \
    X(int, Hold, (int cameraId, int type), (cameraId, type))                                               \
    X(int, Restart, (int cameraId, int type), (cameraId, type))                                            \
    X(int, Trigger, (int cameraId), (cameraId))                                                            \
    X(int, GetImageData, (int cameraId, unsigned char* buffer, int type, HalixFrameInfo* info),            \
      (cameraId, buffer, type, info))                                                                      \
    X(int, GetImageBuffer, (int cameraId, int type, unsigned char** data), (cameraId, type, data))         \
    X(int, ReleaseImageBuffer, (int cameraId, int type, unsigned char* data), (cameraId, type, data))      \
    X(int, GetImageTimeout, (int cameraId, int* milliseconds), (cameraId, milliseconds))                   \
    X(int, SetImageTimeout, (int cameraId, int milliseconds), (cameraId, milliseconds))                    \
    X(int, GetFrameCount, (int cameraId, int* counts), (cameraId, counts))                                 \
    X(unsigned char*, ISP, (int cameraId, unsigned char* raw, HalixFrameInfo* info), (cameraId, raw, info)) \
    X(int, ISP2, (int cameraId, unsigned char* raw, HalixFrameInfo* info, unsigned char* rgb),             \
      (cameraId, raw, info, rgb))                                                                          \
    X(int, UnpackRawData, (int cameraId, unsigned char* raw, unsigned char* output, HalixFrameInfo* info), \
      (cameraId, raw, output, info))                                                                       \
    X(int, SetSnapMode, (int cameraId, int mode), (cameraId, mode))                                        \
    X(int, PowerDown, (int cameraId), (cameraId))                                                          \
    X(int, PowerUp, (int cameraId), (cameraId))                                                            \
    /* Capture and image files */                                                                         \
    X(int, CaptureDataEx, (int cameraId, unsigned char* buffer, HalixFrameInfo* info, int type),           \
      (cameraId, buffer, info, type))                                                                      \
    X(int, CaptureFile, (int cameraId, const char* path, int types, int quality),                          \
      (cameraId, path, types, quality))                                                                    \
    X(int, CaptureFileEx, (int cameraId, const char* path, int types, int quality),                        \
      (cameraId, path, types, quality))                                                                    \
    X(int, SaveCurrentImage, (int cameraId, const char* path, unsigned char* data, HalixFrameInfo* info,    \
                              int types, int quality), (cameraId, path, data, info, types, quality))       \
    X(int, SaveBMPFile, (int cameraId, const char* path, unsigned char* data, HalixFrameInfo* info),       \
      (cameraId, path, data, info))                                                                        \
    X(int, SetPictureDPI, (int cameraId, int dpi), (cameraId, dpi))                                        \
    /* Recording */                                                                                       \
    X(int, StartRecordVideo, (int cameraId, const char* path), (cameraId, path))                           \
    X(int, StartRecordVideoEx, (int cameraId, const char* path), (cameraId, path))                         \
    X(int, StopRecordVideo, (int cameraId), (cameraId))                                                    \
    X(int, RecordFrame, (int cameraId, unsigned char* rgb, HalixFrameInfo* info), (cameraId, rgb, info))   \
    X(int, GetRecordRate, (int cameraId, float* rate), (cameraId, rate))                                   \
    X(int, GetRecordEncoder, (int cameraId, int* encoder), (cameraId, encoder))                            \
    X(int, SetRecordEncoder, (int cameraId, int encoder), (cameraId, encoder))                             \
    X(int, GetRecordAVIQuality, (int cameraId, int* quality), (cameraId, quality))                         \
    X(int, SetRecordAVIQuality, (int cameraId, int quality), (cameraId, quality))                          \
    X(int, GetRecordFileSize, (int cameraId, int* size), (cameraId, size))                                 \
    X(int, SetRecordFileSize, (int cameraId, int size), (cameraId, size))                                  \
    /* Preview display */                                                                                 \
    X(int, SetDisplaySize, (int cameraId, int width, int height), (cameraId, width, height))               \
    X(int, DisplayROISel, (int cameraId, int width, int height, int x, int y), (cameraId, width, height, x, y)) \
    X(int, DisplayRGB24, (int cameraId, unsigned char* rgb, HalixFrameInfo* info), (cameraId, rgb, info))  \
    /* Image size, resolution and media type */                                                           \
    X(int, GetImageSize, (int cameraId, int* roi, int* horizontalOffset, int* verticalOffset, int* width,   \
                          int* height, int capture),                                                       \
      (cameraId, roi, horizontalOffset, verticalOffset, width, height, capture))                           \
    X(int, SetImageSize, (int cameraId, int roi, int horizontalOffset, int verticalOffset, int width,      \
                          int height, int capture),                                                        \
      (cameraId, roi, horizontalOffset, verticalOffset, width, height, capture))                           \
    X(int, SetImageSizeEx, (int cameraId, int roi, int horizontalOffset, int verticalOffset, int width,    \
                            int height, int capture),                                                      \
      (cameraId, roi, horizontalOffset, verticalOffset, width, height, capture))                           \
    X(int, GetImageSizeSel, (int cameraId, int* selection, int capture), (cameraId, selection, capture))   \
    X(int, SetImageSizeSel, (int cameraId, int selection, int capture), (cameraId, selection, capture))    \
    X(int, GetCurResolution, (int cameraId, HalixResolution* resolution, int* roi, int capture),           \
      (cameraId, resolution, roi, capture))                                                                \
    X(int, SetImageResolution, (int cameraId, HalixResolution resolution, int capture),                    \
      (cameraId, resolution, capture))                                                                     \
    X(int, GetMediaType, (int cameraId, int* format), (cameraId, format))                                  \
    X(int, SetMediaType, (int cameraId, int format), (cameraId, format))                                   \
    X(int, GetMediaTypeSel, (int cameraId, int* selection), (cameraId, selection))                         \
    X(int, SetMediaTypeSel, (int cameraId, int selection), (cameraId, selection))                          \
    X(int, SetImageDataType, (int cameraId, int type), (cameraId, type))                                   \
    X(int, GetResolutionModeSelForTrig, (int cameraId, int* selection), (cameraId, selection))             \
    X(int, SetResolutionModeSelForTrig, (int cameraId, int selection), (cameraId, selection))              \
    /* Trigger-mode variants */                                                                           \
    X(int, GetImageSizeForTrig, (int cameraId, int* roi, int* horizontalOffset, int* verticalOffset,       \
                                 int* width, int* height),                                                 \
      (cameraId, roi, horizontalOffset, verticalOffset, width, height))                                    \
    X(int, SetImageSizeForTrig, (int cameraId, int roi, int horizontalOffset, int verticalOffset,          \
                                 int width, int height),                                                   \
      (cameraId, roi, horizontalOffset, verticalOffset, width, height))                                    \
    X(int, SetImageSizeForTrigEx, (int cameraId, int roi, int horizontalOffset, int verticalOffset,        \
                                   int width, int height),                                                 \
      (cameraId, roi, horizontalOffset, verticalOffset, width, height))                                    \
    X(int, GetImageSizeSelForTrig, (int cameraId, int* selection), (cameraId, selection))                  \
    X(int, SetImageSizeSelForTrig, (int cameraId, int selection), (cameraId, selection))                   \
    X(int, GetAnalogGainForTrig, (int cameraId, float* gain), (cameraId, gain))                            \
    X(int, SetAnalogGainForTrig, (int cameraId, float gain), (cameraId, gain))                             \
    X(int, GetExpTimeForTrig, (int cameraId, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum),    \
      (cameraId, exposure, maximum, minimum))                                                              \
    X(int, SetExpTimeForTrig, (int cameraId, uint64_t exposure), (cameraId, exposure))                     \
    X(int, GetExposureSelForTrig, (int cameraId, int* selection), (cameraId, selection))                   \
    X(int, SetExposureSelForTrig, (int cameraId, int selection), (cameraId, selection))                    \
    /* Trigger and strobe */                                                                              \
    X(int, GetTriggerMode, (int cameraId, int* mode), (cameraId, mode))                                    \
    X(int, SetTriggerMode, (int cameraId, int mode), (cameraId, mode))                                     \
    X(int, SetTriggerCount, (int cameraId, int count), (cameraId, count))                                  \
    X(int, GetTriggerPulse, (int cameraId, int* style, int* pulseWidth, int* delay, int* filter),          \
      (cameraId, style, pulseWidth, delay, filter))                                                        \
    X(int, SetTriggerPulse, (int cameraId, int style, unsigned pulseWidth, unsigned delay, unsigned filter), \
      (cameraId, style, pulseWidth, delay, filter))                                                        \
    X(int, GetStrobePulse, (int cameraId, int* style, int* pulseWidth, int* delay),                        \
      (cameraId, style, pulseWidth, delay))                                                                \
    X(int, SetStrobePulse, (int cameraId, int style, unsigned pulseWidth, unsigned delay),                 \
      (cameraId, style, pulseWidth, delay))                                                                \
    X(int, GetStrobeOutStateEx, (int cameraId, int* state), (cameraId, state))                             \
    X(int, SetStrobeOutStateEx, (int cameraId, int state), (cameraId, state))                              \
    /* Exposure, gain and anti-flicker (exposure times in units of 100 ns) */                             \
    X(int, GetExposureTime, (int cameraId, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum),      \
      (cameraId, exposure, maximum, minimum))                                                              \
    X(int, GetAnalogGain, (int cameraId, float* gain), (cameraId, gain))                                   \
    X(int, SetAnalogGain, (int cameraId, float gain), (cameraId, gain))                                    \
    X(int, GetGain, (int cameraId, float* red, float* green, float* blue), (cameraId, red, green, blue))   \
    X(int, SetGain, (int cameraId, float red, float green, float blue), (cameraId, red, green, blue))      \
    X(int, GetAeState, (int cameraId, int* state), (cameraId, state))                                      \
    X(int, SetAeState, (int cameraId, int state), (cameraId, state))                                       \
    X(int, GetAeMode, (int cameraId, int* mode), (cameraId, mode))                                         \
    X(int, SetAeMode, (int cameraId, int mode), (cameraId, mode))                                          \
    X(int, GetAeTarget, (int cameraId, unsigned char* target), (cameraId, target))                         \
    X(int, SetAeTarget, (int cameraId, int target), (cameraId, target))                                    \
    X(int, GetAeScheme, (int cameraId, int* scheme), (cameraId, scheme))                                   \
    X(int, SetAeScheme, (int cameraId, int scheme), (cameraId, scheme))                                    \
    X(int, GetAEWindow, (int cameraId, int* horizontalOffset, int* verticalOffset, int* width, int* height), \
      (cameraId, horizontalOffset, verticalOffset, width, height))                                         \
    X(int, SetAEWindow, (int cameraId, int horizontalOffset, int verticalOffset, int width, int height),   \
      (cameraId, horizontalOffset, verticalOffset, width, height))                                         \
    X(int, SetAEWindowEx, (int cameraId, int horizontalOffset, int verticalOffset, int width, int height), \
      (cameraId, horizontalOffset, verticalOffset, width, height))                                         \
    X(int, GetLightFrequency, (int cameraId, int* frequency), (cameraId, frequency))                       \
    X(int, SetLightFrequency, (int cameraId, int frequency), (cameraId, frequency))                        \
    X(int, GetAntiFlick, (int cameraId, int* state), (cameraId, state))                                    \
    X(int, SetAntiFlick, (int cameraId, int state), (cameraId, state))                                     \
    /* White balance and colour */                                                                        \
    X(int, GetAWBState, (int cameraId, int* state), (cameraId, state))                                     \
    X(int, SetAWBState, (int cameraId, int state), (cameraId, state))                                      \
    X(int, SetOnceWB, (int cameraId), (cameraId))                                                          \
    X(int, GetWBWindow, (int cameraId, int* horizontalOffset, int* verticalOffset, int* width, int* height), \
      (cameraId, horizontalOffset, verticalOffset, width, height))                                         \
    X(int, SetWBWindow, (int cameraId, int horizontalOffset, int verticalOffset, int width, int height),   \
      (cameraId, horizontalOffset, verticalOffset, width, height))                                         \
    X(int, SetWBWindowEx, (int cameraId, int horizontalOffset, int verticalOffset, int width, int height), \
      (cameraId, horizontalOffset, verticalOffset, width, height))                                         \
    X(int, GetSaturation, (int cameraId, unsigned char* saturation), (cameraId, saturation))               \
    X(int, SetSaturation, (int cameraId, int saturation), (cameraId, saturation))                          \
    X(int, GetSaturationState, (int cameraId, int* state), (cameraId, state))                              \
    X(int, SetSaturationState, (int cameraId, int state), (cameraId, state))                               \
    X(int, GetColorEnhancement, (int cameraId, int* state), (cameraId, state))                             \
    X(int, SetColorEnhancement, (int cameraId, int state), (cameraId, state))                              \
    X(int, GetRgbMatrixSel, (int cameraId, int* selection), (cameraId, selection))                         \
    X(int, SetRgbMatrixSel, (int cameraId, int selection), (cameraId, selection))                          \
    X(int, ApplyColorMatrix, (int cameraId, float* matrix), (cameraId, matrix))                            \
    X(int, GetColorCorrection, (int cameraId, float* first, float* second, float* third),                  \
      (cameraId, first, second, third))                                                                    \
    X(int, SetColorCorrection, (int cameraId, float first, float second, float third),                     \
      (cameraId, first, second, third))                                                                    \
    X(int, GetRgbMapping, (int cameraId, int* state), (cameraId, state))                                   \
    X(int, SetRgbMapping, (int cameraId, int state), (cameraId, state))                                    \
    X(int, GetRgbMappingLut, (int cameraId, void* first, void* second, void* third),                       \
      (cameraId, first, second, third))                                                                    \
    X(int, SetRgbMappingLut, (int cameraId, void* first, void* second, void* third),                       \
      (cameraId, first, second, third))                                                                    \
    X(int, GetBayertoRGBType, (int cameraId, int* type), (cameraId, type))                                 \
    X(int, SetBayertoRGBType, (int cameraId, int type), (cameraId, type))                                  \
    X(int, GetInterpolationType, (int cameraId, int* type), (cameraId, type))                              \
    X(int, SetInterpolationType, (int cameraId, int type), (cameraId, type))                               \
    X(int, GetMonochrome, (int cameraId, int* state), (cameraId, state))                                   \
    X(int, SetMonochrome, (int cameraId, int state), (cameraId, state))                                    \
    X(int, GetInverse, (int cameraId, int* state), (cameraId, state))                                      \
    X(int, SetInverse, (int cameraId, int state), (cameraId, state))                                       \
    /* Image enhancement and correction */                                                                \
    X(int, GetGamma, (int cameraId, unsigned char* gamma), (cameraId, gamma))                              \
    X(int, SetGamma, (int cameraId, int gamma), (cameraId, gamma))                                         \
    X(int, GetGammaState, (int cameraId, int* state), (cameraId, state))                                   \
    X(int, SetGammaState, (int cameraId, int state), (cameraId, state))                                    \
    X(int, GetContrast, (int cameraId, unsigned char* contrast), (cameraId, contrast))                     \
    X(int, SetContrast, (int cameraId, int contrast), (cameraId, contrast))                                \
    X(int, GetContrastState, (int cameraId, int* state), (cameraId, state))                                \
    X(int, SetContrastState, (int cameraId, int state), (cameraId, state))                                 \
    X(int, GetSharpness, (int cameraId, unsigned char* sharpness), (cameraId, sharpness))                  \
    X(int, SetSharpness, (int cameraId, int sharpness), (cameraId, sharpness))                             \
    X(int, GetSharpnessState, (int cameraId, int* state), (cameraId, state))                               \
    X(int, SetSharpnessState, (int cameraId, int state), (cameraId, state))                                \
    X(int, GetEdgeGain, (int cameraId, unsigned char* gain), (cameraId, gain))                             \
    X(int, SetEdgeGain, (int cameraId, int gain), (cameraId, gain))                                        \
    X(int, GetEdgeEnhance, (int cameraId, int* state), (cameraId, state))                                  \
    X(int, SetEdgeEnhance, (int cameraId, int state), (cameraId, state))                                   \
    X(int, GetNoiseReduction, (int cameraId, int* level), (cameraId, level))                               \
    X(int, SetNoiseReduction, (int cameraId, int level), (cameraId, level))                                \
    X(int, GetNoiseReductionGain, (int cameraId, int* level), (cameraId, level))                           \
    X(int, SetNoiseReductionGain, (int cameraId, int level), (cameraId, level))                            \
    X(int, GetNoiseReductionState, (int cameraId, int* state), (cameraId, state))                          \
    X(int, SetNoiseReductionState, (int cameraId, int state), (cameraId, state))                           \
    X(int, Get3DNoiseReduction, (int cameraId, int* level), (cameraId, level))                             \
    X(int, Set3DNoiseReduction, (int cameraId, int level), (cameraId, level))                              \
    X(int, Get3DNoiseReductionState, (int cameraId, int* state), (cameraId, state))                        \
    X(int, Set3DNoiseReductionState, (int cameraId, int state), (cameraId, state))                         \
    X(int, GetBlackLevel, (int cameraId, int* red, int* green, int* blue), (cameraId, red, green, blue))   \
    X(int, SetBlackLevel, (int cameraId, int red, int green, int blue, int maximum),                       \
      (cameraId, red, green, blue, maximum))                                                               \
    X(int, GetBlackLevelState, (int cameraId, int* state), (cameraId, state))                              \
    X(int, SetBlackLevelState, (int cameraId, int state), (cameraId, state))                               \
    X(int, BlackLevelOnce, (int cameraId), (cameraId))                                                     \
    X(int, GetDeadPixelCorrectionState, (int cameraId, int* state), (cameraId, state))                     \
    X(int, SetDeadPixelCorrectionState, (int cameraId, int state), (cameraId, state))                      \
    X(int, CreateDefectCorrectionInfo, (int cameraId), (cameraId))                                         \
    /* Mirror and rotation */                                                                             \
    X(int, GetMirror, (int cameraId, int direction, int* state), (cameraId, direction, state))             \
    X(int, SetMirror, (int cameraId, int direction, int state), (cameraId, direction, state))              \
    X(int, GetRotation, (int cameraId, int* rotation), (cameraId, rotation))                               \
    X(int, SetRotation, (int cameraId, int rotation), (cameraId, rotation))                                \
    /* Frame speed, time stamps and transport */                                                          \
    X(int, GetFrameSpeed, (int cameraId, int* speed), (cameraId, speed))                                   \
    X(int, SetFrameSpeed, (int cameraId, int speed), (cameraId, speed))                                    \
    X(int, GetTimeStampUnit, (int cameraId, int* unit), (cameraId, unit))                                  \
    X(int, SetTimeStampUnit, (int cameraId, int unit), (cameraId, unit))                                   \
    X(int, GetTransPackLen, (int cameraId, int* length), (cameraId, length))                               \
    X(int, SetTransPackLen, (int cameraId, int length), (cameraId, length))                                \
    /* Parameter files and teams */                                                                       \
    X(int, LoadDefaultParameter, (int cameraId), (cameraId))                                               \
    X(int, LoadParameterFromIni, (int cameraId), (cameraId))                                               \
    X(int, LoadParameterFromIniEx, (int cameraId, const char* path), (cameraId, path))                     \
    X(int, SaveParameterToIni, (int cameraId), (cameraId))                                                 \
    X(int, SaveParameterToIniEx, (int cameraId, const char* path), (cameraId, path))                       \
    X(int, ReadParameter, (int cameraId, int team), (cameraId, team))                                      \
    X(int, SaveParameter, (int cameraId, int team), (cameraId, team))                                      \
    X(int, GetCurrentParameterTeam, (int cameraId, int* team), (cameraId, team))                           \
    /* GPIO, user data and serial number */                                                               \
    X(int, GetUserGPIOOut, (int cameraId, int* levels), (cameraId, levels))                                \
    X(int, SetUserGPIOOut, (int cameraId, int levels), (cameraId, levels))                                 \
    X(int, GetUserGPIOIn, (int cameraId, int* levels), (cameraId, levels))                                 \
    X(int, GetUserGPIOInEx, (int cameraId, int* levels), (cameraId, levels))                               \
    X(int, GetUserGPIOModeEx, (int cameraId, int* mode), (cameraId, mode))                                 \
    X(int, SetUserGPIOModeEx, (int cameraId, int mode), (cameraId, mode))                                  \
    X(int, GetUserGPIODirEx, (int cameraId, int* direction), (cameraId, direction))                        \
    X(int, SetUserGPIODirEx, (int cameraId, int direction), (cameraId, direction))                         \
    X(int, ReadUserData, (int cameraId, int address, void* data, int size), (cameraId, address, data, size)) \
    X(int, WriteUserData, (int cameraId, int address, void* data, int size), (cameraId, address, data, size)) \
    X(int, ReadSN, (int cameraId, int level, void* data, int size, int* transferred),                      \
      (cameraId, level, data, size, transferred))                                                          \
    X(int, WriteSN, (int cameraId, int level, void* data, int size, int* transferred),                     \
      (cameraId, level, data, size, transferred))                                                          \
    /* GigE transport (group and destination addresses: four ints, one byte each) */                      \
    X(int, GigeJoinMulticas, (int cameraId, int* group), (cameraId, group))                                \
    X(int, GigeLeaveMulticas, (int cameraId, int* group), (cameraId, group))                               \
    X(int, GetGigeFrameDestIP, (int cameraId, int* address), (cameraId, address))                          \
    X(int, SetGigeFrameDestIP, (int cameraId, int* address), (cameraId, address))                          \
    X(int, GetGigeFrameDestPort, (int cameraId, int* port), (cameraId, port))                              \
    X(int, SetGigeFrameDestPort, (int cameraId, int port), (cameraId, port))                               \
    X(int, GetGigeAccessMode, (int cameraId, int* mode), (cameraId, mode))                                 \
    X(int, SetGigeAccessMode, (int cameraId, int mode), (cameraId, mode))

// Turns one table entry into three prototypes. The entry for Stop, for example, becomes
// CameraStop(int cameraId), Halix1_CameraStop(int cameraId) and Halix2_CameraStop(int cameraId),
// each returning int. The parameter list arrives with its parentheses, which keeps its commas
// inside one macro argument and lets it follow the pasted name directly. The arguments column is
// unused here but must be accepted, because every entry passes four items. A result type may be a
// pointer, as for ISP, but must not contain a comma outside parentheses.
#define VANTRI_DECLARE_FAMILIES(result, name, parameters, arguments) \
    VANTRI_API result Camera##name parameters;                        \
    VANTRI_API result Halix1_Camera##name parameters;                 \
    VANTRI_API result Halix2_Camera##name parameters;
// Expands the whole table at this point, so a compiler message about any entry may point here. No
// semicolon follows, since each prototype brings its own. Inside the table every line but the last
// needs its backslash, and only block comments can be used: a // comment would swallow all entries
// after it, because the lines are joined before comments are removed. A new entry declares three
// functions at once, and each needs a definition before it can be called. The helper macro is
// dropped afterwards, while the table stays defined for other expansions.
VANTRI_CAMERA_FUNCTIONS(VANTRI_DECLARE_FAMILIES)
#undef VANTRI_DECLARE_FAMILIES

// Exposure time in units of 100 ns; its twins are internal to the library.
VANTRI_API int CameraSetExposureTime(int cameraId, uint64_t exposure);
