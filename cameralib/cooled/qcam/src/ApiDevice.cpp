// The exported direct device access.

#include <qCam/qCam.h>
#include <qCyUsb/qCyUsb.h>
#include <qGigE/qGigE.h>

#include "CameraTable.h"
#include "Requests.h"

using namespace qcam;

uint8_t qCamUsbVendorReqRead(qCamHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                             uint32_t length)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || (buffer == nullptr && length > 0)) return 0;
    return vendorRead(*camera, request, value, index, buffer, length) ? 1 : 0;
}

uint8_t qCamUsbVendorReqWrite(qCamHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                              uint32_t length)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || (buffer == nullptr && length > 0)) return 0;
    return vendorWrite(*camera, request, value, index, Bytes(buffer, buffer + length)) ? 1 : 0;
}

uint8_t qCamUsbInterruptWrite(qCamHandle handle, uint8_t* buffer, uint32_t length)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || (buffer == nullptr && length > 0)) return 0;
    return interruptWrite(*camera, Bytes(buffer, buffer + length)) ? 1 : 0;
}

uint8_t qCamGigESendUncheckedRequest(qCamHandle handle, uint8_t waitReply, int32_t etherType, uint8_t* data,
                                     int32_t length)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || camera->transport != QCAM_TRANSPORT_GIGE) return 0;
    return qGigESendUncheckedRequest(static_cast<qGigEHandle>(camera->transportHandle), waitReply, etherType, data,
                                     length);
}

uint8_t qCamGigESendRequest(qCamHandle handle, uint32_t a, uint32_t b, uint32_t c)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || camera->transport != QCAM_TRANSPORT_GIGE) return 0;
    return qGigESendRequest(static_cast<qGigEHandle>(camera->transportHandle), a, b, c);
}

uint8_t qCamEepromRead(qCamHandle handle, uint32_t address, uint8_t* buffer, uint32_t length)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr && eepromRead(*camera, address, buffer, length) ? 1 : 0;
}

uint8_t qCamEepromWrite(qCamHandle handle, uint32_t address, uint8_t* data, uint32_t length)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr && eepromWrite(*camera, address, data, length) ? 1 : 0;
}

uint8_t qCamCommunicationTest(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr && communicationTest(*camera) ? 1 : 0;
}

uint8_t qCamReset(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || camera->transport != QCAM_TRANSPORT_CYUSB) return 0;
    return qCyUsbResetCam(static_cast<qCyUsbHandle>(camera->transportHandle));
}
