/*
 * Offers simulated devices through calls in the style of WinUSB. winUsbInitialize turns an open
 * file handle into an interface handle with its own reference to the device, and the other calls
 * find the device through that. Transfers are synchronous: a bulk read is submitted and then
 * waited for. Their outcome becomes the thread's last error, the same one the kernel-driver calls
 * use. Reads carry an owner made from the interface handle, so aborting or freeing ends no others.
 */
#include <platform/usb/WinUsb.h>

#include <algorithm>
#include <memory>
#include <strings.h>

#include <platform/usb/DeviceRegistry.h>

#include "DeviceHandleTable.h"

namespace platform::usb {

namespace {

// Initialised interfaces; each keeps its device referenced until freed.
DeviceHandleTable<WinUsbHandle>& interfaces()
{
    static DeviceHandleTable<WinUsbHandle> table(0x5000);
    return table;
}

// The connected device of an interface; null, with the thread's last error set, when there
// is none.
std::shared_ptr<SimulatedDevice> connectedInterface(WinUsbHandle handle)
{
    auto device = interfaces().find(handle);
    if (!device) {
        setLastError(IoError::InvalidHandle);
        return nullptr;
    }
    if (!device->isConnected()) {
        setLastError(IoError::DeviceNotConnected);
        return nullptr;
    }
    return device;
}

bool invalidParameter()
{
    setLastError(IoError::InvalidParameter);
    return false;
}

// Why a device refused a transfer: it is gone, or it failed the transfer.
IoStatus refusal(const SimulatedDevice& device)
{
    return device.isConnected() ? IoStatus::Failed : IoStatus::Disconnected;
}

// A transfer's outcome as the thread's last error; true when it was made.
bool transferOutcome(IoStatus status)
{
    // Success clears the last error here, which deviceIoControl does not do. Pending counts as a
    // failure, since callers come here after their wait has ended.
    switch (status) {
    case IoStatus::Success: setLastError(IoError::None); return true;
    case IoStatus::Disconnected: setLastError(IoError::DeviceNotConnected); return false;
    case IoStatus::Cancelled: setLastError(IoError::OperationAborted); return false;
    case IoStatus::Failed:
    case IoStatus::Pending: setLastError(IoError::GenFailure); return false;
    }
    return false;
}

// Handle 0x5000 becomes owner 0x10000005000, so closing a file handle on the same device leaves
// the interface's reads queued. The shift needs a 64-bit uintptr_t.
std::uintptr_t interfaceReadOwner(WinUsbHandle handle)
{
    // Apart from the kernel-driver handles, which count from 0x100.
    return static_cast<std::uintptr_t>(handle) | (std::uintptr_t{1} << 40);
}

}  // namespace

std::vector<std::string> presentInterfacePaths(const std::string& interfaceClass)
{
    DeviceRegistry& registry = DeviceRegistry::instance();
    registry.loadOutsideModulesOnce();
    std::vector<std::string> paths;
    // Without this, an empty class would match devices that name no driver interface.
    if (interfaceClass.empty()) return paths;
    for (const std::string& name : registry.names()) {
        auto device = registry.find(name);
        // A device can leave the registry between listing the names and this lookup, hence the
        // null check. The prefix makes the path one that openDevice accepts.
        if (device && strcasecmp(device->identity().driverInterface.c_str(), interfaceClass.c_str()) == 0)
            paths.push_back(kDeviceNamePrefix + name);
    }
    return paths;
}

// The interface outlives the file handle: closeDevice drops the file's reference, not this one.
// Failures here do not set the last error.
bool winUsbInitialize(DeviceHandle file, WinUsbHandle* handle)
{
    if (handle == nullptr) return false;
    auto device = deviceOfHandle(file);
    if (!device || !device->isConnected()) return false;
    *handle = interfaces().add(std::move(device));
    return true;
}

bool winUsbFree(WinUsbHandle handle)
{
    // Once the handle is out of the table no later call can find it, and the local pointer keeps
    // the device alive while its reads are cancelled.
    auto device = interfaces().remove(handle);
    if (!device) return false;
    // Every IN address in turn rather than a list of them: freeing needs no memory.
    for (std::uint8_t address = 0x81; address <= 0x8F; ++address) {
        // bulkIn gives null for an address the device does not have, so gaps in the range are
        // skipped.
        if (BulkInEndpoint* endpoint = device->bulkIn(address)) endpoint->cancelOwner(interfaceReadOwner(handle));
    }
    return true;
}

// A device shows a single interface, number 0, with no alternate settings; asking for another
// alternate fails.
bool winUsbQueryInterfaceSettings(WinUsbHandle handle, std::uint8_t alternate, WinUsbInterfaceDescriptor* descriptor)
{
    auto device = connectedInterface(handle);
    if (!device || descriptor == nullptr || alternate != 0) return false;
    descriptor->interfaceNumber = 0;
    descriptor->alternateSetting = 0;
    descriptor->numEndpoints = static_cast<std::uint8_t>(device->interfaceEndpoints().size());
    return true;
}

bool winUsbQueryPipe(WinUsbHandle handle, std::uint8_t alternate, std::uint8_t pipeIndex, WinUsbPipeInformation* pipe)
{
    auto device = connectedInterface(handle);
    if (!device || pipe == nullptr || alternate != 0) return false;
    const std::vector<std::uint8_t> addresses = device->interfaceEndpoints();
    if (pipeIndex >= addresses.size()) return false;
    const std::uint8_t address = addresses[pipeIndex];
    BulkInEndpoint* bulk = device->bulkIn(address);
    // A listed address with no bulk endpoint behind it is described as an interrupt pipe with
    // packets of 64 bytes. winUsbReadPipe makes the same distinction.
    pipe->pipeType = bulk != nullptr ? PipeType::Bulk : PipeType::Interrupt;
    pipe->pipeId = address;
    pipe->maximumPacketSize = static_cast<std::uint16_t>(bulk != nullptr ? bulk->maxPacketSize() : 64);
    return true;
}

// Accepts the auto-clear-stall policy with a one-byte value, for a pipe the interface lists, and
// refuses the rest.
bool winUsbSetPipePolicy(WinUsbHandle handle, std::uint8_t pipeId, std::uint32_t policyType, std::uint32_t valueLength,
                         const void* value)
{
    auto device = connectedInterface(handle);
    if (!device || policyType != kPipePolicyAutoClearStall || valueLength != 1 || value == nullptr) return false;
    const std::vector<std::uint8_t> addresses = device->interfaceEndpoints();
    return std::find(addresses.begin(), addresses.end(), pipeId) != addresses.end();
}

bool winUsbControlTransfer(WinUsbHandle handle, const SetupPacket& setup, std::uint8_t* buffer,
                           std::uint32_t* transferred)
{
    if (transferred != nullptr) *transferred = 0;
    auto device = connectedInterface(handle);
    if (!device) return false;
    // The buffer must hold setup.length bytes in either direction; null is fine for a request
    // without data.
    if (buffer == nullptr && setup.length > 0) return invalidParameter();
    const ControlResult result = device->transfer(setup, buffer);
    if (!result.ok) return transferOutcome(refusal(*device));
    // Limited to the length asked for, whatever the device reports.
    if (transferred != nullptr) *transferred = static_cast<std::uint32_t>(std::min<std::size_t>(result.length, setup.length));
    return transferOutcome(IoStatus::Success);
}

bool winUsbReadPipe(WinUsbHandle handle, std::uint8_t pipeId, std::uint8_t* buffer, std::uint32_t length,
                    std::uint32_t* transferred)
{
    if (transferred != nullptr) *transferred = 0;
    auto device = connectedInterface(handle);
    if (!device) return false;
    // Bit 7 of a pipe address marks the IN direction, so 0x82 can be read and 0x02 cannot.
    if (buffer == nullptr || (pipeId & 0x80) == 0) return invalidParameter();
    BulkInEndpoint* endpoint = device->bulkIn(pipeId);
    if (endpoint == nullptr) {
        const int read = device->interruptRead(buffer, length);
        if (read < 0) return transferOutcome(refusal(*device));
        if (transferred != nullptr) *transferred = static_cast<std::uint32_t>(read);
        return transferOutcome(IoStatus::Success);
    }
    // The endpoint refuses reads of length zero, which would look like a failed transfer, so they
    // succeed here without reaching it.
    if (length == 0) return transferOutcome(IoStatus::Success);
    // Each read has its own event, so threads reading at once do not wake one another.
    auto completed = std::make_shared<Event>(Event::Reset::Manual, false);
    auto read = endpoint->submit(buffer, length, interfaceReadOwner(handle), completed);
    // The endpoint refuses reads once its device is gone, or as a driver that rejects them.
    if (!read) return transferOutcome(refusal(*device));
    // There is no timeout: the wait lasts until data completes the read or it is aborted, freed or
    // cut off by an unplug.
    completed->wait();
    // Set before the status is judged, so an aborted or failed read still reports what had
    // arrived.
    if (transferred != nullptr) *transferred = static_cast<std::uint32_t>(read->bytesTransferred());
    return transferOutcome(read->status());
}

bool winUsbWritePipe(WinUsbHandle handle, std::uint8_t pipeId, const std::uint8_t* buffer, std::uint32_t length,
                     std::uint32_t* transferred)
{
    if (transferred != nullptr) *transferred = 0;
    auto device = connectedInterface(handle);
    if (!device) return false;
    if ((buffer == nullptr && length > 0) || (pipeId & 0x80) != 0) return invalidParameter();
    // A write is all or nothing: the count is the full length on success and stays 0 otherwise.
    if (!device->interruptWrite(buffer, length)) return transferOutcome(refusal(*device));
    if (transferred != nullptr) *transferred = length;
    return transferOutcome(IoStatus::Success);
}

// Looks the handle up without asking for a connection, so reads can be aborted on an unplugged
// device too. A pipe without a bulk endpoint has nothing to cancel and still gives true.
bool winUsbAbortPipe(WinUsbHandle handle, std::uint8_t pipeId)
{
    auto device = interfaces().find(handle);
    if (!device) return false;
    if (BulkInEndpoint* endpoint = device->bulkIn(pipeId)) endpoint->cancelOwner(interfaceReadOwner(handle));
    return true;
}

}  // namespace platform::usb
