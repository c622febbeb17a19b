#pragma once

// qWinUsb: the WinUSB transport of the cooled cameras. A device reports the index of the
// device-interface class it was found under (qcam::protocol::kWinUsbInterfaceClasses). Results are bytes (1 true, 0
// false); every function taking a handle gives false (or -1) for an invalid handle. Every
// transfer is synchronous: a raw read waits until its data came or qWinUsbAbortRead. A transfer
// that failed leaves why for the thread's last error (platform::usb::lastError, as WinUSB
// leaves it for GetLastError): DeviceNotConnected for a device that is gone.

#include <stdint.h>

#define QWINUSB_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qWinUsbDevice* qWinUsbHandle;

QWINUSB_EXPORT void qWinUsbEnumCam(qWinUsbHandle* handles, int32_t* count);  // room for 16
QWINUSB_EXPORT void qWinUsbReleaseCam(void);
QWINUSB_EXPORT int32_t qWinUsbGetCamTypeIndex(qWinUsbHandle handle);
QWINUSB_EXPORT uint8_t qWinUsbVendorReqRead(qWinUsbHandle handle, uint8_t request, uint16_t value, uint16_t index,
                                            uint8_t* buffer, uint32_t length);
QWINUSB_EXPORT uint8_t qWinUsbVendorReqWrite(qWinUsbHandle handle, uint8_t request, uint16_t value, uint16_t index,
                                             uint8_t* buffer, uint32_t length);
// Interrupt transfers take the low 16 bits of the length.
QWINUSB_EXPORT uint8_t qWinUsbInterruptRead(qWinUsbHandle handle, uint8_t* buffer, uint32_t length);
QWINUSB_EXPORT uint8_t qWinUsbInterruptWrite(qWinUsbHandle handle, uint8_t* buffer, uint32_t length);
// True only when exactly `length` bytes came.
QWINUSB_EXPORT uint8_t qWinUsbRawDataRead(qWinUsbHandle handle, uint8_t* buffer, uint32_t length);
QWINUSB_EXPORT uint8_t qWinUsbAbortRead(qWinUsbHandle handle);

#ifdef __cplusplus
}
#endif
