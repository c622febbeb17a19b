#pragma once

// qCyUsb: the Cypress-USB transport of the cooled cameras, as qCam calls it. Results are
// bytes, non-zero for success, except qCyUsbWaitForData.

#include <stdint.h>

#define QCYUSB_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qCyUsbDevice* qCyUsbHandle;

typedef struct qCyUsbGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} qCyUsbGuid;

// Results of qCyUsbWaitForData.
enum {
    QCYUSB_WAIT_DATA = 0,       // a chunk; it stays readable until qCyUsbResumeRawDataRead
    QCYUSB_WAIT_TIMEOUT = 1,    // nothing within the wait
    QCYUSB_WAIT_IO_ERROR = 2,   // the transfer failed
    QCYUSB_WAIT_NO_DEVICE = 3,  // the device is gone (unplugged)
    QCYUSB_WAIT_ABORTED = 4,    // qCyUsbAbortWait, or no stream
};

// Lists the attached devices bound to the transport (room for 16); count <= 0: none.
// Every earlier handle becomes invalid.
QCYUSB_EXPORT void qCyUsbEnumCam(qCyUsbHandle* handles, int32_t* count);
QCYUSB_EXPORT void qCyUsbReleaseCam(void);
// 0 while the device the handle is bound to is gone (pulled out).
QCYUSB_EXPORT uint8_t qCyUsbGetVidPid(qCyUsbHandle handle, uint16_t* vendorId, uint16_t* productId);
QCYUSB_EXPORT uint8_t qCyUsbVendorReqRead(qCyUsbHandle handle, uint8_t request, uint16_t value, uint16_t index,
                                          uint8_t* buffer, uint32_t length);
QCYUSB_EXPORT uint8_t qCyUsbVendorReqWrite(qCyUsbHandle handle, uint8_t request, uint16_t value, uint16_t index,
                                           uint8_t* buffer, uint32_t length);
QCYUSB_EXPORT uint8_t qCyUsbInterruptWrite(qCyUsbHandle handle, uint8_t* buffer, uint32_t length);
QCYUSB_EXPORT uint8_t qCyUsbInterruptRead(qCyUsbHandle handle, uint8_t* buffer, uint32_t length);

// The continuous bulk stream: chunks of the device's raw data in order. A wait below 1 ms
// waits 1 ms. Each chunk that came (result 0) must be handed back with Resume; a length
// of 0 is an empty transfer.
QCYUSB_EXPORT uint8_t qCyUsbBeginRawDataRead(qCyUsbHandle handle);
QCYUSB_EXPORT int32_t qCyUsbWaitForData(qCyUsbHandle handle, uint32_t waitMs, uint8_t** chunk, int32_t* length);
QCYUSB_EXPORT uint8_t qCyUsbResumeRawDataRead(qCyUsbHandle handle);
QCYUSB_EXPORT uint8_t qCyUsbStopRawDataRead(qCyUsbHandle handle, uint8_t flag);
// Makes a wait in progress (or the next one) return QCYUSB_WAIT_ABORTED.
QCYUSB_EXPORT uint8_t qCyUsbAbortWait(qCyUsbHandle handle);

QCYUSB_EXPORT uint8_t qCyUsbResetCam(qCyUsbHandle handle);
QCYUSB_EXPORT uint8_t qCyUsbGetGuid(qCyUsbHandle handle, qCyUsbGuid* guid);
// Binds the handle again to its device after a re-plug at the same port.
QCYUSB_EXPORT uint8_t qCyUsbRemapCam(qCyUsbHandle handle, const qCyUsbGuid* guid);

#ifdef __cplusplus
}
#endif
