// The exported direct device access.

#include <algorithm>

#include <qCam/CooledProtocol.h>
#include <qCam/qCam.h>
#include <qCyUsb/qCyUsb.h>
#include <qGigE/qGigE.h>

#include "CameraTable.h"
#include "ExportCall.h"
#include "Requests.h"

using namespace qcam;

namespace qcam::api {

// The caller's buffer may be null only when length is 0. A handle for which openCamera gives null
// and a refused buffer both return 0, the same value as a request that failed, so the caller can't
// tell these cases apart.
uint8_t usbVendorReqRead(qCamHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                             uint32_t length)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || (buffer == nullptr && length > 0)) return 0;
    return vendorRead(*camera, request, value, index, buffer, length) ? 1 : 0;
}

uint8_t usbVendorReqWrite(qCamHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                              uint32_t length)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || (buffer == nullptr && length > 0)) return 0;
    // The range is empty for a null buffer, because the check above lets null through only with
    // length 0.
    return vendorWrite(*camera, request, value, index, Bytes(buffer, buffer + length)) ? 1 : 0;
}

// Follows the same buffer rule as the vendor requests, but takes no request, value or index: the
// bytes of the buffer are all that is handed to interruptWrite.
uint8_t usbInterruptWrite(qCamHandle handle, uint8_t* buffer, uint32_t length)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || (buffer == nullptr && length > 0)) return 0;
    return interruptWrite(*camera, Bytes(buffer, buffer + length)) ? 1 : 0;
}

// Sends the request from a local frame instead of the caller's memory, so that a reply longer than
// the request cannot run past `data`. The length is signed and comes from the client, so both of
// its bounds are checked before the first copy into the frame, which has a fixed size.
uint8_t gigESendUncheckedRequest(qCamHandle handle, uint8_t waitReply, int32_t etherType, uint8_t* data,
                                 int32_t length)
{
    namespace g = protocol::gige;
    Camera* camera = openCamera(handle);
    if (camera == nullptr || camera->transport != QCAM_TRANSPORT_GIGE) return 0;
    if (length < 0 || length > g::kMaxPayload || (data == nullptr && length > 0)) return 0;
    // The transport writes a whole reply; the caller's buffer holds `length` bytes.
    std::uint8_t frame[g::kMaxReply] = {};
    // With length 0 nothing is copied and `data` may be null. The bytes of the frame behind the
    // request stay zero from its initialiser.
    std::copy_n(data, length, frame);
    const uint8_t sent =
        qGigESendUncheckedRequest(static_cast<qGigEHandle>(camera->transportHandle), waitReply, etherType, frame, length);
    // Without a reply, or after a failed send, the caller's bytes stay as they were. With length 8
    // and a reply awaited, the first 8 bytes of the frame go back and the rest of the reply is
    // dropped.
    if (sent != 0 && waitReply != 0) std::copy_n(frame, length, data);
    return sent;
}

uint8_t gigESendRequest(qCamHandle handle, uint32_t a, uint32_t b, uint32_t c)
{
    Camera* camera = openCamera(handle);
    // The static_cast below checks nothing at run time, so this test of the transport is what
    // makes the handle's type right. It has to stay ahead of the cast.
    if (camera == nullptr || camera->transport != QCAM_TRANSPORT_GIGE) return 0;
    return qGigESendRequest(static_cast<qGigEHandle>(camera->transportHandle), a, b, c);
}

uint8_t eepromRead(qCamHandle handle, uint32_t address, uint8_t* buffer, uint32_t length)
{
    Camera* camera = openCamera(handle);
    // The qualified name picks the function that takes a Camera, not the one in api being defined
    // here. && binds tighter than ?:, so a null camera ends the test before it is dereferenced.
    // Address, buffer and length are passed on without a check at this level.
    return camera != nullptr && qcam::eepromRead(*camera, address, buffer, length) ? 1 : 0;
}

uint8_t eepromWrite(qCamHandle handle, uint32_t address, uint8_t* data, uint32_t length)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr && qcam::eepromWrite(*camera, address, data, length) ? 1 : 0;
}

// Works for any transport as far as this level is concerned: the camera is handed over whole, and
// its result becomes 1 or 0.
uint8_t communicationTest(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr && qcam::communicationTest(*camera) ? 1 : 0;
}

// Only a camera on the CyUsb transport can be reset. One on another transport returns 0 before its
// handle is cast to a qCyUsbHandle.
uint8_t reset(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || camera->transport != QCAM_TRANSPORT_CYUSB) return 0;
    return qCyUsbResetCam(static_cast<qCyUsbHandle>(camera->transportHandle));
}

}  // namespace qcam::api

uint8_t qCamUsbVendorReqRead(qCamHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                             uint32_t length)
{
    // The second argument is the value returned when something inside the call fails, and its type
    // matches the export's. The lambda captures by reference, so it must be run before this
    // function returns.
    return exportCall("qCamUsbVendorReqRead", uint8_t{0}, [&] {
        return api::usbVendorReqRead(handle, request, value, index, buffer, length);
    });
}

uint8_t qCamUsbVendorReqWrite(qCamHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                              uint32_t length)
{
    return exportCall("qCamUsbVendorReqWrite", uint8_t{0}, [&] {
        return api::usbVendorReqWrite(handle, request, value, index, buffer, length);
    });
}

uint8_t qCamUsbInterruptWrite(qCamHandle handle, uint8_t* buffer, uint32_t length)
{
    return exportCall("qCamUsbInterruptWrite", uint8_t{0}, [&] {
        return api::usbInterruptWrite(handle, buffer, length);
    });
}

uint8_t qCamGigESendUncheckedRequest(qCamHandle handle, uint8_t waitReply, int32_t etherType, uint8_t* data,
                                     int32_t length)
{
    // The error value 0 equals the result of a refused request, so a client sees one kind of
    // failure whether the arguments were bad or the call broke off.
    return exportCall("qCamGigESendUncheckedRequest", uint8_t{0}, [&] {
        return api::gigESendUncheckedRequest(handle, waitReply, etherType, data, length);
    });
}

uint8_t qCamGigESendRequest(qCamHandle handle, uint32_t a, uint32_t b, uint32_t c)
{
    return exportCall("qCamGigESendRequest", uint8_t{0}, [&] { return api::gigESendRequest(handle, a, b, c); });
}

uint8_t qCamEepromRead(qCamHandle handle, uint32_t address, uint8_t* buffer, uint32_t length)
{
    return exportCall("qCamEepromRead", uint8_t{0}, [&] { return api::eepromRead(handle, address, buffer, length); });
}

uint8_t qCamEepromWrite(qCamHandle handle, uint32_t address, uint8_t* data, uint32_t length)
{
    return exportCall("qCamEepromWrite", uint8_t{0}, [&] { return api::eepromWrite(handle, address, data, length); });
}

uint8_t qCamCommunicationTest(qCamHandle handle)
{
    return exportCall("qCamCommunicationTest", uint8_t{0}, [&] { return api::communicationTest(handle); });
}

uint8_t qCamReset(qCamHandle handle)
{
    return exportCall("qCamReset", uint8_t{0}, [&] { return api::reset(handle); });
}
