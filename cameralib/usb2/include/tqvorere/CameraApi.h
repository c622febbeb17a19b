/*
 * Declares the C entry points and result codes through which a client runs a camera. Raw frames
 * reach the client through the callback given to CameraInit; CameraImageProcess takes such a frame
 * and a caller's buffer for the 24-bit image, which is also the form CameraDisplayRGB24 accepts.
 * Settings go in as plain integers and are read back through pointers. The camera number is passed
 * to CameraInit alone, and the other calls carry no handle to say which camera they mean.
 */
#pragma once

// Exported interface of the USB2 camera library (one build per camera model, loaded by
// file name). Clients usually resolve these names at run time; the prototypes below give
// the exact signatures.

#include <cstdint>

#if defined(TQVORERE_BUILDING)
// C linkage keeps the names unmangled, so a run-time lookup by plain name finds them. Default
// visibility keeps them exported even when the library is compiled with hidden visibility.
#define TQVORERE_API extern "C" __attribute__((visibility("default")))
#else
// A client needs the same C linkage, or its C++ linker would look for mangled names.
#define TQVORERE_API extern "C"
#endif


// Called on the library's callback thread with the newest raw frame (width x height
// 8-bit Bayer samples, G R G R ... on even rows); the buffer is valid until it returns.
typedef int (*CameraFrameCallback)(unsigned char* rawFrame);

// Result codes.
enum {
    // Success is 1 and the failure codes below zero also count as true in C, so compare a result
    // with this value instead of testing it as a boolean.
    CAMERA_OK = 1,
    CAMERA_REFUSED = 0,
    CAMERA_FAILED = -1,
    CAMERA_NO_MEMORY = -2,
    CAMERA_NOT_SUPPORTED = -4,
    CAMERA_FILE_ERROR = -6
};

// Lifecycle, streaming and output.
TQVORERE_API int CameraInit(CameraFrameCallback callback, int resolutionIndex, void* displayWindow,
                            int cameraNumber, void* messageWindow);
TQVORERE_API int CameraUnInit();
TQVORERE_API int CameraPlay();
TQVORERE_API int CameraStop();
TQVORERE_API int CameraGetMultiCameraNumber(unsigned char* count, unsigned char* savedResolution, unsigned char* reserved);
TQVORERE_API int CameraGetImageSize(int* width, int* height);
// Returns a pointer, so the result codes do not apply; unlike CameraImageProcess it takes no
// output buffer.
TQVORERE_API unsigned char* CameraISP(const unsigned char* rawFrame);
// No buffer length is passed, so the caller must provide enough room beforehand: at three bytes a
// pixel, a 640 x 480 image takes 921,600 bytes.
TQVORERE_API int CameraImageProcess(const unsigned char* rawFrame, unsigned char* rgb24);
TQVORERE_API void CameraDisplayRGB24(const unsigned char* rgb24);
TQVORERE_API int CameraSetDisplayWindow(int x, int y, int width, int height);
TQVORERE_API int CameraSetVideoMessage(int message);
TQVORERE_API int CameraSetSnapMode(int mode);
TQVORERE_API int CameraGetSnapMode(unsigned char* mode);
TQVORERE_API int CameraLoadDefault();

// Parameter teams.
TQVORERE_API int CameraSaveParameter(int team);
TQVORERE_API int CameraReadParameter(int team);
TQVORERE_API int CameraGetCurrentParameterTeam(unsigned char* team);

// Region of interest, white-balance window, dead pixels.
TQVORERE_API int CameraSetROI(int x, int y, int width, int height);
// The setter takes int, but these pointers are 16 bits wide. A client that resolves the name at
// run time gets no compiler check and must declare the same widths.
TQVORERE_API int CameraGetROI(uint16_t* x, uint16_t* y, uint16_t* width, uint16_t* height);
TQVORERE_API int CameraSetWBWindow(int x, int y, int width, int height);
TQVORERE_API int CameraEnableDeadPixelCorrection();
TQVORERE_API int CameraInitDeadPixel();

// GPIO and EEPROM.
TQVORERE_API int CameraSetGpio(int configuration);
TQVORERE_API int CameraReadGpio(unsigned char* state);
TQVORERE_API int CameraWriteGpio(int value);
TQVORERE_API int CameraWriteSN(const char* data, int length);
TQVORERE_API int CameraReadSN(char* buffer, int length);
TQVORERE_API int CameraReadBN(uint16_t* year, unsigned char* month, unsigned char* day);
TQVORERE_API int CameraWriteLotDate();

// Stills.
TQVORERE_API int SaveBmpFile(const char* path, const unsigned char* image, int width, int height);
TQVORERE_API int CameraCaptureFile(const char* path, int typeFlags, int jpegQuality, int resolutionIndex);
TQVORERE_API int CameraSaveCurrentImage(const char* path, int typeFlags, int jpegQuality);
TQVORERE_API int CameraCaptureToBuf(unsigned char* buffer, int mode, int resolutionIndex);
TQVORERE_API int CameraSnap(unsigned char* buffer, int mode);

// Parameters.
TQVORERE_API int CameraSetAeState(int on);
TQVORERE_API int CameraGetAeState(int* on);
TQVORERE_API int CameraSetAeTarget(int target);
// A byte can report only 0 to 255, although the matching setter accepts an int; the other getters
// with an unsigned char pointer have the same limit.
TQVORERE_API int CameraGetAeTarget(unsigned char* target);
TQVORERE_API int CameraSetAWBState(int on);
TQVORERE_API int CameraGetAWBState(int* on);
// Exposure is counted in sensor rows, not in time. Multiply by the row time from CameraGetRowTime
// to convert: 1000 rows of 40 microseconds last 40 milliseconds.
TQVORERE_API int CameraSetExposureTime(int rows);
TQVORERE_API int CameraGetExposureTime(int* rows);
TQVORERE_API int CameraGetMaxExposureTime(uint16_t* rows);
TQVORERE_API int CameraSetAnalogGain(int gain);
TQVORERE_API int CameraGetAnalogGain(uint16_t* gain);
TQVORERE_API int CameraSetGain(int red, int green, int blue);
TQVORERE_API int CameraGetGain(int* red, int* green, int* blue);
TQVORERE_API int CameraSetGamma(int gamma);
TQVORERE_API int CameraGetGamma(unsigned char* gamma);
TQVORERE_API int CameraSetContrast(int contrast);
TQVORERE_API int CameraGetContrast(unsigned char* contrast);
TQVORERE_API int CameraSetSaturation(int saturation);
TQVORERE_API int CameraGetSaturation(unsigned char* saturation);
TQVORERE_API int CameraSetColorEnhancement(int on);
TQVORERE_API int CameraGetColorEnhancement(int* on);
TQVORERE_API int CameraSetMonochrome(int on);
TQVORERE_API int CameraGetMonochrome(int* on);
TQVORERE_API int CameraSetMirror(int axis, int on);
TQVORERE_API int CameraGetMirror(int axis, int* on);
TQVORERE_API int CameraSetFrameSpeed(int speed);
TQVORERE_API int CameraGetFrameSpeed(unsigned char* speed);
// The spelling is part of the exported name, so changing it would break clients that look it up at
// run time.
TQVORERE_API int CameraSetLightFrquency(int frequency);
TQVORERE_API int CameraGetLightFrquency(unsigned char* frequency);
TQVORERE_API int CameraSetB2RGBMode(int method);
TQVORERE_API int CameraGetB2RGBMode(unsigned char* method);
TQVORERE_API int CameraGetRowTime(int* microseconds);
