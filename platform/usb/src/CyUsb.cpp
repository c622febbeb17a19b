/*
 * Maps a CyAPI-style device class onto the simulated bus. CCyUSBDevice picks a device from the
 * registry by driver interface and index, then hands out endpoint objects that it owns until
 * Close. Control transfers run synchronously through SimulatedDevice::transfer. Bulk reads are
 * overlapped: BeginDataXfer queues the read, WaitForXfer waits on its event, and FinishDataXfer
 * collects the result and drops the context.
 */
#include <platform/usb/CyUsb.h>

#include <algorithm>
#include <cstring>

#include <platform/usb/DeviceRegistry.h>
#include <platform/usb/SimulatedDevice.h>

namespace platform::usb {

namespace {

// The setup packet carries the length in 16 bits, so a longer request would be cut by the cast in
// XferData.
constexpr long kMaxControlLength = 0xFFFF;
// NTSTATUS and USBD status of a request the driver refused.
constexpr unsigned long kStatusUnsuccessful = 0xC0000001;
constexpr unsigned long kUsbdStatusRequestFailed = 0xC0000008;

}  // namespace

CCyControlEndPoint::CCyControlEndPoint(std::shared_ptr<SimulatedDevice> device) : device(std::move(device)) {}

bool CCyControlEndPoint::XferData(std::uint8_t* buffer, long& length)
{
    if (length < 0 || length > kMaxControlLength || (length > 0 && buffer == nullptr)) {
        length = 0;
        return false;
    }
    SetupPacket setup{};
    // Direction goes to bit 7, type to bits 6..5 and recipient to the low bits: direction 1, type
    // 2 and target 0 give 0x80 | 0x40 = 0xC0.
    setup.requestType = static_cast<std::uint8_t>(static_cast<unsigned>(direction) << 7 |
                                                  static_cast<unsigned>(requestType) << 5 |
                                                  static_cast<unsigned>(target));
    setup.request = requestCode;
    setup.value = value;
    setup.index = index;
    setup.length = static_cast<std::uint16_t>(length);

    // The device works on a copy, so the caller's buffer changes only when a device-to-host
    // request succeeds, and then only by the bytes moved.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
    if (!setup.deviceToHost() && length > 0) std::memcpy(data.data(), buffer, data.size());
    const ControlResult result = device->transfer(setup, data.data());
    if (!result.ok) {
        length = 0;
        return false;
    }
    // Guards both buffers against a device that reports more bytes than the data stage holds.
    const std::size_t moved = std::min(result.length, data.size());
    if (setup.deviceToHost() && moved > 0) std::memcpy(buffer, data.data(), moved);
    length = static_cast<long>(moved);
    return true;
}

CCyBulkEndPoint::CCyBulkEndPoint(std::shared_ptr<SimulatedDevice> device, BulkInEndpoint& endpoint)
    : device(std::move(device)), endpoint(endpoint)
{
}

CCyBulkEndPoint::~CCyBulkEndPoint()
{
    // Reads still queued would otherwise go on writing into buffers the caller may free once this
    // object is gone.
    endpoint.cancelOwner(ownerId());
}

std::uint8_t CCyBulkEndPoint::address() const
{
    return endpoint.address();
}

std::uint16_t CCyBulkEndPoint::MaxPktSize() const
{
    return static_cast<std::uint16_t>(endpoint.maxPacketSize());
}

CyTransferContext CCyBulkEndPoint::BeginDataXfer(std::uint8_t* buffer, long length, CyOverlapped& overlapped)
{
    // The reset must come before submit, which can complete the read at once from stored data;
    // resetting later would erase that signal and leave the caller waiting.
    if (overlapped.event) overlapped.event->reset();
    CyTransferContext read;
    if (length > 0 && buffer != nullptr)
        read = endpoint.submit(buffer, static_cast<std::size_t>(length), ownerId(), overlapped.event);
    if (!read) {
        ntStatus = kStatusUnsuccessful;
        usbdStatus = kUsbdStatusRequestFailed;
        // No read will ever set the event of a refused request, so it is set here and WaitForXfer
        // returns at once. FinishDataXfer then reports false for the null context.
        if (overlapped.event) overlapped.event->set();
        return nullptr;
    }
    ntStatus = 0;
    usbdStatus = 0;
    return read;
}

// False on a timeout or without an event. A timeout does not cancel the read, so its buffer must
// stay valid until it completes or Abort is called.
bool CCyBulkEndPoint::WaitForXfer(CyOverlapped& overlapped, std::uint32_t timeoutMs)
{
    return overlapped.event && overlapped.event->wait(timeoutMs) == WaitResult::Signalled;
}

bool CCyBulkEndPoint::FinishDataXfer(std::uint8_t*, long& length, CyOverlapped&, CyTransferContext& context)
{
    length = 0;
    if (!context) return false;
    const IoStatus status = context->status();
    // The context is kept while the read is pending, so the call can be repeated. Any other
    // outcome releases it, and a failed or cancelled read still reports the bytes that arrived.
    if (status == IoStatus::Pending) return false;
    length = static_cast<long>(context->bytesTransferred());
    context.reset();
    return status == IoStatus::Success;
}

void CCyBulkEndPoint::Abort()
{
    endpoint.cancelOwner(ownerId());
}

CCyUSBDevice::CCyUSBDevice(const std::string& driverInterface) : driverInterface(driverInterface)
{
    DeviceRegistry::instance().loadOutsideModulesOnce();
}

CCyUSBDevice::~CCyUSBDevice()
{
    Close();
}

std::uint8_t CCyUSBDevice::DeviceCount() const
{
    const std::size_t count = DeviceRegistry::instance().devicesOn(driverInterface).size();
    // Capped because the cast alone would turn 256 devices into 0.
    return static_cast<std::uint8_t>(std::min<std::size_t>(count, 255));
}

bool CCyUSBDevice::Open(std::uint8_t index)
{
    // The current device is closed even when the new index turns out to be out of range. The index
    // refers to a fresh list, so it can shift if devices come or go after DeviceCount.
    Close();
    const auto devices = DeviceRegistry::instance().devicesOn(driverInterface);
    if (index >= devices.size()) return false;
    device = devices[index];
    controlEndpoint = std::make_unique<CCyControlEndPoint>(device);
    return true;
}

void CCyUSBDevice::Close()
{
    // Destroying the endpoints cancels their reads and invalidates the pointers EndPointOf gave
    // out.
    bulkEndpoints.clear();
    controlEndpoint.reset();
    device.reset();
}

std::uint16_t CCyUSBDevice::VendorID() const
{
    return device ? device->identity().vendorId : 0;
}

std::uint16_t CCyUSBDevice::ProductID() const
{
    return device ? device->identity().productId : 0;
}

std::wstring CCyUSBDevice::Product() const
{
    return device ? device->identity().product : std::wstring();
}

CCyBulkEndPoint* CCyUSBDevice::EndPointOf(std::uint8_t address)
{
    if (!device) return nullptr;
    for (const auto& endpoint : bulkEndpoints) {
        if (endpoint->address() == address) return endpoint.get();
    }
    BulkInEndpoint* endpoint = device->bulkIn(address);
    if (endpoint == nullptr) return nullptr;
    // Held by unique_ptr so that pointers already handed out stay valid when the vector grows;
    // asking again for an address gives the same object.
    bulkEndpoints.push_back(std::make_unique<CCyBulkEndPoint>(device, *endpoint));
    return bulkEndpoints.back().get();
}

}  // namespace platform::usb
