/*
 * Plays a driver's file interface over simulated devices: a name opens a handle, a control code
 * carries vendor requests, and reads finish later through an Overlapped. Control requests and
 * reads look the device up by handle afresh, so a closed handle or an unplugged device shows up as
 * the calling thread's last error. readFile passes the caller's buffer to the endpoint and keeps
 * the read in the Overlapped, from which getOverlappedResult takes status and byte count. Reads
 * carry their handle as owner, which lets closeDevice and cancelIo end those and leave other
 * handles' reads queued.
 */
#include <platform/usb/KernelDriver.h>

#include <cstring>
#include <mutex>
#include <vector>

#include <platform/usb/DeviceRegistry.h>

#include "DeviceHandleTable.h"

namespace platform::usb {

namespace {

// Kept per thread, so a failure on one thread does not disturb another. Successful calls here
// leave the old value in place: it tells something just after a failure.
thread_local IoError threadLastError = IoError::None;

bool fail(IoError error)
{
    threadLastError = error;
    return false;
}

DeviceHandleTable<DeviceHandle>& handles()
{
    static DeviceHandleTable<DeviceHandle> table(0x100);
    return table;
}

std::mutex traceMutex;  // guards activeTrace
// Not owned: a trace enters itself here when constructed and clears the pointer when destroyed.
VendorRequestTrace* activeTrace = nullptr;

// The lock is held while the trace copies the bytes. Its destructor takes the same lock, so a
// trace cannot go away in the middle of an add.
void traceRequest(const void* input, std::uint32_t inputSize)
{
    std::lock_guard<std::mutex> lock(traceMutex);
    if (activeTrace != nullptr) activeTrace->add(static_cast<const std::uint8_t*>(input), inputSize);
}

// The device behind an open handle, with lastError set when there is none or it is gone.
std::shared_ptr<SimulatedDevice> connectedDevice(DeviceHandle handle)
{
    auto device = handles().find(handle);
    if (!device) {
        fail(IoError::InvalidHandle);
        return nullptr;
    }
    // The device can still be unplugged right after this check, which is why callers ask again
    // when a transfer fails. The returned pointer keeps the device alive even if another thread
    // closes the handle meanwhile.
    if (!device->isConnected()) {
        fail(IoError::DeviceNotConnected);
        return nullptr;
    }
    return device;
}

std::uintptr_t readOwner(DeviceHandle handle)
{
    return static_cast<std::uintptr_t>(handle);
}

constexpr std::uint8_t kMaxRecordDirection = 1;
constexpr std::uint8_t kMaxRecordType = 3;       // standard, class, vendor, reserved
constexpr std::uint8_t kMaxRecordRecipient = 3;  // device, interface, endpoint, other

// Checks the fields before it writes, so a refused record leaves setup untouched. It reads as far
// as bytes[9]; the caller has compared the input with the record size first.
bool decodeRecord(const std::uint8_t* bytes, SetupPacket& setup)
{
    const std::uint8_t direction = bytes[0], type = bytes[1], recipient = bytes[2];
    if (direction > kMaxRecordDirection || type > kMaxRecordType || recipient > kMaxRecordRecipient || bytes[3] != 0)
        return false;
    // Direction 1, type 2, recipient 0 give 0x80 | 0x40 | 0 = 0xC0. The 16-bit fields below are
    // little-endian: 0x34, 0x12 become 0x1234.
    setup.requestType = static_cast<std::uint8_t>(direction << 7 | type << 5 | recipient);
    setup.request = bytes[4];
    setup.value = static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8);
    setup.index = static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8);
    return true;
}

}  // namespace

IoError lastError()
{
    return threadLastError;
}

void setLastError(IoError error)
{
    threadLastError = error;
}

// Manual reset keeps the event signalled after completion, until readFile resets it for the next
// read.
Overlapped::Overlapped() : completed(std::make_shared<Event>(Event::Reset::Manual, false)) {}

Overlapped::~Overlapped()
{
    // A read left queued would still have the endpoint write to the caller's buffer. If the device
    // itself is gone, there is no endpoint left to cancel on.
    if (!read || read->status() != IoStatus::Pending) return;
    if (auto device = readDevice.lock()) {
        if (BulkInEndpoint* endpoint = device->bulkIn(readEndpoint)) endpoint->cancel(read);
    }
}

WaitResult Overlapped::wait(std::uint32_t timeoutMs)
{
    // With no read started nothing would set the event, so the wait ends at once.
    if (!read) return WaitResult::Signalled;
    return completed->wait(timeoutMs);
}

DeviceHandle openDevice(const char* name)
{
    const std::size_t prefixLength = std::strlen(kDeviceNamePrefix);
    if (name == nullptr || std::strncmp(name, kDeviceNamePrefix, prefixLength) != 0) {
        fail(IoError::FileNotFound);
        return kInvalidDeviceHandle;
    }
    DeviceRegistry& registry = DeviceRegistry::instance();
    registry.loadOutsideModulesOnce();
    auto device = registry.find(name + prefixLength);
    if (!device) {
        fail(IoError::FileNotFound);
        return kInvalidDeviceHandle;
    }
    // The connection is not checked on opening; an unplugged device is reported by the first
    // request or read.
    return handles().add(std::move(device));
}

bool closeDevice(DeviceHandle handle)
{
    // Removed from the table before its reads are cancelled, so later calls with this handle
    // already fail.
    auto device = handles().remove(handle);
    if (!device) return fail(IoError::InvalidHandle);
    if (BulkInEndpoint* endpoint = device->defaultBulkIn()) endpoint->cancelOwner(readOwner(handle));
    return true;
}

bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void* input, std::uint32_t inputSize, void* output,
                     std::uint32_t outputSize, std::uint32_t* bytesReturned)
{
    if (bytesReturned != nullptr) *bytesReturned = 0;
    auto device = connectedDevice(handle);
    if (!device) return false;
    if (code != kIoctlVendorRequest) return fail(IoError::InvalidFunction);
    if (input == nullptr || inputSize < sizeof(VendorRequestRecord)) return fail(IoError::InvalidParameter);
    // Traced before decoding, so a record with bad fields is recorded too, but one that is too
    // short or has another code is not.
    traceRequest(input, inputSize);
    const auto* bytes = static_cast<const std::uint8_t*>(input);
    SetupPacket setup{};
    if (!decodeRecord(bytes, setup)) return fail(IoError::InvalidParameter);

    std::vector<std::uint8_t> data;
    if (setup.deviceToHost()) {
        if (output == nullptr && outputSize > 0) return fail(IoError::InvalidParameter);
        // The setup length has 16 bits: an output of 70000 bytes asks the device for 65535.
        data.resize(std::min<std::uint32_t>(outputSize, 0xFFFF));
    } else {
        // The data to send follows the record in the same input. The size check above keeps this
        // subtraction from wrapping. Too much data is refused, not cut.
        const std::uint32_t dataSize = inputSize - sizeof(VendorRequestRecord);
        if (dataSize > 0xFFFF) return fail(IoError::InvalidParameter);
        data.assign(bytes + sizeof(VendorRequestRecord), bytes + inputSize);
    }
    setup.length = static_cast<std::uint16_t>(data.size());

    const ControlResult result = device->transfer(setup, data.data());
    // Asking again tells a device that refused the request from one that was unplugged during it.
    if (!result.ok) return fail(device->isConnected() ? IoError::GenFailure : IoError::DeviceNotConnected);
    if (setup.deviceToHost()) {
        // The device may report more than was asked for; the copy stays within the buffer. An
        // empty reply skips the copy, as output may then be null.
        const std::size_t replyLength = std::min(result.length, data.size());
        if (replyLength > 0) std::memcpy(output, data.data(), replyLength);
        if (bytesReturned != nullptr) *bytesReturned = static_cast<std::uint32_t>(replyLength);
    }
    return true;
}

// True means the read was queued, not that data arrived. The buffer has to stay valid until the
// read completes or is cancelled.
bool readFile(DeviceHandle handle, void* buffer, std::uint32_t length, Overlapped& overlapped)
{
    auto device = connectedDevice(handle);
    if (!device) return false;
    if (buffer == nullptr || length == 0) return fail(IoError::InvalidParameter);
    // An Overlapped has one event and one read, so it can be used again only when the last read
    // has ended.
    if (overlapped.read && overlapped.read->status() == IoStatus::Pending) return fail(IoError::InvalidParameter);
    BulkInEndpoint* endpoint = device->defaultBulkIn();
    if (endpoint == nullptr) return fail(IoError::InvalidFunction);

    // Reset before submitting: data waiting in the endpoint can complete the read inside submit,
    // and a later reset would wipe out that signal.
    overlapped.completed->reset();
    auto read = endpoint->submit(buffer, length, readOwner(handle), overlapped.completed);
    if (!read) {
        // No read will signal the event now, so it is set again to keep a waiter from hanging.
        overlapped.completed->set();
        return fail(IoError::DeviceNotConnected);
    }
    overlapped.read = std::move(read);
    overlapped.readDevice = device;
    overlapped.readEndpoint = endpoint->address();
    return true;
}

bool getOverlappedResult(DeviceHandle, Overlapped& overlapped, std::uint32_t* bytesTransferred, bool wait)
{
    if (bytesTransferred != nullptr) *bytesTransferred = 0;
    if (!overlapped.read) return fail(IoError::InvalidParameter);
    if (wait) overlapped.completed->wait();
    const IoStatus status = overlapped.read->status();
    // Filled in for failed reads too: one cut off by an unplug reports the bytes that had arrived.
    if (bytesTransferred != nullptr) *bytesTransferred = static_cast<std::uint32_t>(overlapped.read->bytesTransferred());
    switch (status) {
    case IoStatus::Success: return true;
    case IoStatus::Pending: return fail(IoError::IoIncomplete);
    case IoStatus::Cancelled: return fail(IoError::OperationAborted);
    case IoStatus::Failed: return fail(IoError::GenFailure);
    case IoStatus::Disconnected: return fail(IoError::DeviceNotConnected);
    }
    return fail(IoError::GenFailure);
}

// Unlike connectedDevice, this leaves the last error alone and also returns a device that is
// unplugged.
std::shared_ptr<SimulatedDevice> deviceOfHandle(DeviceHandle handle)
{
    return handles().find(handle);
}

// Works on an unplugged device as well and keeps the handle open. The owner is the handle, so it
// does not matter which thread started a read.
bool cancelIo(DeviceHandle handle)
{
    auto device = handles().find(handle);
    if (!device) return fail(IoError::InvalidHandle);
    if (BulkInEndpoint* endpoint = device->defaultBulkIn()) endpoint->cancelOwner(readOwner(handle));
    return true;
}

VendorRequestTrace::VendorRequestTrace()
{
    std::lock_guard<std::mutex> lock(traceMutex);
    activeTrace = this;
}

VendorRequestTrace::~VendorRequestTrace()
{
    std::lock_guard<std::mutex> lock(traceMutex);
    activeTrace = nullptr;
}

// Returns a copy, so the caller can go through it while other threads add requests.
std::vector<std::vector<std::uint8_t>> VendorRequestTrace::requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

void VendorRequestTrace::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    recorded.clear();
}

void VendorRequestTrace::add(const std::uint8_t* bytes, std::size_t length)
{
    std::lock_guard<std::mutex> lock(mutex);
    recorded.emplace_back(bytes, bytes + length);
}

}  // namespace platform::usb
