#pragma once

// qCam: the cooled-camera library. Plain exported functions; the camera handle comes
// first. Setters and actions give a success flag (1 success, 0 failure); getters give the
// value, or 0 for a null handle; qCamSetParam and qCamGetParam give 0 for success and 1
// for an error. No function throws: a failure inside one (memory, threads) gives its error
// value and a line in the log.
//
// Threads: the library calls no code of its client; there is no frame callback, frames are
// taken with qCamGetFrame. Every function may be called from any thread, also while
// another thread is inside one, for the same camera too: a stop, a frame hand-out and the
// setters of one camera take their turns, and qCamInit and qCamUninit (which close every
// camera) wait for the calls in progress and let none start until they are done, so a
// close never frees what a concurrent stop still uses. A stop waits for the camera's
// capture threads, which never wait for a caller. A capture that cannot start its threads
// gives false and leaves the camera stopped; so does a cooler whose thread cannot start.

#include <stdint.h>

#define QCAM_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// One of the library's sixteen camera records; valid until the next qCamInit or qCamUninit.
typedef struct qCamCamera* qCamHandle;
// family << 16 | model << 8 | variant; a monochrome variant is its colour code + 1; 0 = none.
typedef uint32_t qCamType;
// 10 qCyUsb, 20 qWinUsb, 30 qGigE.
typedef uint8_t qCamTransport;

enum {
    QCAM_TRANSPORT_CYUSB = 10,
    QCAM_TRANSPORT_WINUSB = 20,
    QCAM_TRANSPORT_GIGE = 30,
};

// Lifecycle and information.
QCAM_EXPORT void qCamInit(qCamHandle* handles, uint32_t* count);  // room for 16 handles
QCAM_EXPORT void qCamUninit(void);
QCAM_EXPORT qCamType qCamGetCamType(qCamHandle handle);
QCAM_EXPORT uint32_t qCamGetFrameBufferSize(qCamHandle handle);
QCAM_EXPORT uint8_t qCamGetBlackLevel(qCamHandle handle);
QCAM_EXPORT uint8_t qCamGetDemosaicMode(qCamHandle handle);

// Geometry and readout.
QCAM_EXPORT uint8_t qCamSetMode(qCamHandle handle, uint8_t mode);
QCAM_EXPORT uint8_t qCamSetResolution(qCamHandle handle, uint32_t width, uint32_t height);
QCAM_EXPORT uint8_t qCamSetBinning(qCamHandle handle, uint8_t binX, uint8_t binY);
QCAM_EXPORT uint8_t qCamSetDepth(qCamHandle handle, uint8_t depth);  // 10 = 8 bit, 20 = 16 bit
QCAM_EXPORT uint8_t qCamSetTriggerMode(qCamHandle handle, uint8_t mode);
QCAM_EXPORT uint8_t qCamSetReadoutSpeed(qCamHandle handle, uint8_t speed);
QCAM_EXPORT uint8_t qCamSetUsbTraffic(qCamHandle handle, uint8_t traffic);
QCAM_EXPORT uint8_t qCamSetLiveFrameSize(qCamHandle handle, uint32_t width, uint32_t height);

// Exposure (milliseconds) and gain (0 to 100).
QCAM_EXPORT uint8_t qCamSetExposure(qCamHandle handle, double milliseconds);
QCAM_EXPORT double qCamGetExposure(qCamHandle handle);
QCAM_EXPORT uint8_t qCamSetGain(qCamHandle handle, uint8_t gain);
QCAM_EXPORT uint8_t qCamGetGain(qCamHandle handle);  // 255 for a null handle
QCAM_EXPORT uint8_t qCamSetAutoExposure(qCamHandle handle, uint8_t on);
QCAM_EXPORT uint8_t qCamSetAeCompensation(qCamHandle handle, int32_t value);
QCAM_EXPORT uint8_t qCamSetAeRoi(qCamHandle handle, int32_t x, int32_t y, int32_t width, int32_t height);
QCAM_EXPORT uint8_t qCamSetLineNoiseRmv(qCamHandle handle, uint8_t on);
QCAM_EXPORT uint8_t qCamSetHighGainBoost(qCamHandle handle, uint8_t on);
QCAM_EXPORT uint8_t qCamSetFinetune(qCamHandle handle, const uint8_t* values);  // 10 bytes
QCAM_EXPORT uint8_t qCamSetBaseGainCompensation(qCamHandle handle, uint8_t on);

// Image processing.
QCAM_EXPORT uint8_t qCamSetScene(qCamHandle handle, uint8_t scene);
QCAM_EXPORT uint8_t qCamSetThermalNoiseRmv(qCamHandle handle, uint8_t on);
QCAM_EXPORT uint8_t qCamAutoWhiteBalance(qCamHandle handle, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3);
QCAM_EXPORT uint8_t qCamSetWhiteBalanceParams(qCamHandle handle, double red, double blue);
QCAM_EXPORT void qCamGetWhiteBalanceParams(qCamHandle handle, double* red, double* blue);
QCAM_EXPORT uint8_t qCamSetSaturation(qCamHandle handle, double saturation);
QCAM_EXPORT uint8_t qCamSetContrast(qCamHandle handle, double contrast);
QCAM_EXPORT uint8_t qCamSetSharpness(qCamHandle handle, double sharpness);
QCAM_EXPORT uint8_t qCamSetFlip(qCamHandle handle, uint8_t first, uint8_t second);
QCAM_EXPORT uint8_t qCamSetRaw(qCamHandle handle, uint8_t on);

// Capture. The caller's buffer must hold qCamGetFrameBufferSize bytes; it may be null to
// learn the size. A finished frame's rows are padded to 4 bytes.
QCAM_EXPORT uint8_t qCamBeginCapture(qCamHandle handle, uint32_t live);
QCAM_EXPORT uint8_t qCamGetFrame(qCamHandle handle, uint8_t* buffer, uint32_t* width, uint32_t* height,
                                 uint32_t* bitsPerPixel);
QCAM_EXPORT uint8_t qCamSnapshot(qCamHandle handle, uint8_t* buffer, uint32_t* width, uint32_t* height,
                                 uint32_t* bitsPerPixel);
QCAM_EXPORT void qCamStopCapture(qCamHandle handle);

// Cooling.
QCAM_EXPORT uint8_t qCamSetTargetTemperature(qCamHandle handle, double celsius);
QCAM_EXPORT uint8_t qCamBeginCooling(qCamHandle handle);
QCAM_EXPORT void qCamStopCooling(qCamHandle handle);
QCAM_EXPORT uint8_t qCamGetCoolerStatus(qCamHandle handle, double* celsius, uint8_t* powerPercent);

// Direct device access. The unchecked GigE request sends `length` (0 to 50) bytes of `data`;
// waiting for the reply, it writes the reply's first `length` bytes over `data`, which holds
// `length` bytes (a request frame is padded with zeros, so a caller that wants more of a
// reply sends a longer request ending in zeros).
QCAM_EXPORT uint8_t qCamUsbVendorReqRead(qCamHandle handle, uint8_t request, uint16_t value, uint16_t index,
                                         uint8_t* buffer, uint32_t length);
QCAM_EXPORT uint8_t qCamUsbVendorReqWrite(qCamHandle handle, uint8_t request, uint16_t value, uint16_t index,
                                          uint8_t* buffer, uint32_t length);
QCAM_EXPORT uint8_t qCamUsbInterruptWrite(qCamHandle handle, uint8_t* buffer, uint32_t length);
QCAM_EXPORT uint8_t qCamGigESendUncheckedRequest(qCamHandle handle, uint8_t waitReply, int32_t etherType,
                                                 uint8_t* data, int32_t length);
QCAM_EXPORT uint8_t qCamGigESendRequest(qCamHandle handle, uint32_t a, uint32_t b, uint32_t c);
QCAM_EXPORT uint8_t qCamEepromRead(qCamHandle handle, uint32_t address, uint8_t* buffer, uint32_t length);
QCAM_EXPORT uint8_t qCamEepromWrite(qCamHandle handle, uint32_t address, uint8_t* data, uint32_t length);
QCAM_EXPORT uint8_t qCamCommunicationTest(qCamHandle handle);
QCAM_EXPORT uint8_t qCamReset(qCamHandle handle);

// Generic parameters: 0 success, 1 error.
QCAM_EXPORT int32_t qCamSetParam(qCamHandle handle, int32_t code, void* value);
QCAM_EXPORT int32_t qCamGetParam(qCamHandle handle, int32_t code, void* value);

#ifdef __cplusplus
}
#endif
