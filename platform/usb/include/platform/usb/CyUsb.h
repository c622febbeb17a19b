#pragma once

// The shapes of the Cypress USB class library through which the kit reaches its cameras:
// a driver connection that lists the devices bound to the CyUSB driver interface and
// opens one of them, the open device's control endpoint for synchronous requests, and its
// bulk-in endpoints for overlapped transfers. Behind them sits the simulated USB bus
// (DeviceRegistry.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <platform/Event.h>
#include <platform/Export.h>

namespace platform::usb {

class BulkInEndpoint;
class BulkRead;
class SimulatedDevice;

// The interface GUID under which the CyUSB driver exposes its devices.
inline constexpr const char* kCyUsbDriverInterface = "{AE18AA60-7F6A-11D4-97DD-00010229B959}";

// Endpoint 0 of an open device. Set the request fields, then call XferData.
class PLATFORM_EXPORT CCyControlEndPoint {
public:
    enum class Target : std::uint8_t { Device, Interface, Endpoint, Other };
    enum class RequestType : std::uint8_t { Standard, Class, Vendor };
    enum class Direction : std::uint8_t { ToDevice, FromDevice };

    explicit CCyControlEndPoint(std::shared_ptr<SimulatedDevice> device);
    CCyControlEndPoint(const CCyControlEndPoint&) = delete;
    CCyControlEndPoint& operator=(const CCyControlEndPoint&) = delete;

    Target target = Target::Device;
    RequestType requestType = RequestType::Vendor;
    Direction direction = Direction::ToDevice;
    std::uint8_t requestCode = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;

    // One synchronous control transfer with the fields above. `length` bytes of `buffer`
    // are sent (to the device) or offered for the reply (from the device); on return
    // `length` holds the bytes moved. False when the device stalls the request, is gone,
    // or the length is negative or above 65,535.
    bool XferData(std::uint8_t* buffer, long& length);

private:
    const std::shared_ptr<SimulatedDevice> device;
};

// The record of one overlapped transfer: the caller's event, set when the transfer
// completes (and reset when it is queued).
struct CyOverlapped {
    std::shared_ptr<Event> event;
};

// What BeginDataXfer hands back for FinishDataXfer.
using CyTransferContext = std::shared_ptr<BulkRead>;

// A bulk-in endpoint of an open device. Used from one thread at a time.
class PLATFORM_EXPORT CCyBulkEndPoint {
public:
    CCyBulkEndPoint(std::shared_ptr<SimulatedDevice> device, BulkInEndpoint& endpoint);
    ~CCyBulkEndPoint();  // cancels the transfers still queued
    CCyBulkEndPoint(const CCyBulkEndPoint&) = delete;
    CCyBulkEndPoint& operator=(const CCyBulkEndPoint&) = delete;

    std::uint8_t address() const;
    std::uint16_t MaxPktSize() const;
    void SetXferSize(long bytes) { transferSize = bytes; }
    long xferSize() const { return transferSize; }

    // Queues a transfer of up to `length` bytes into `buffer`, which must stay valid until
    // it completes. NtStatus and UsbdStatus are non-zero afterwards when the request was
    // rejected (device gone, bad arguments, a driver refusal); the overlapped event is then
    // set at once and the context is empty.
    CyTransferContext BeginDataXfer(std::uint8_t* buffer, long length, CyOverlapped& overlapped);
    // True when the transfer completed within the time (its event was set).
    bool WaitForXfer(CyOverlapped& overlapped, std::uint32_t timeoutMs);
    // Completes a transfer: true when it succeeded, with `length` set to the bytes
    // received (also the bytes that arrived before a failure).
    bool FinishDataXfer(std::uint8_t* buffer, long& length, CyOverlapped& overlapped, CyTransferContext& context);
    // Cancels every transfer this endpoint queued.
    void Abort();

    unsigned long NtStatus() const { return ntStatus; }
    unsigned long UsbdStatus() const { return usbdStatus; }
    // 997 (I/O pending) after Abort while a cancelled transfer has not completed yet. The
    // simulated bus completes cancelled transfers at once, so it is always 0 here.
    unsigned long LastError() const { return 0; }

private:
    std::uintptr_t ownerId() const { return reinterpret_cast<std::uintptr_t>(this); }

    const std::shared_ptr<SimulatedDevice> device;
    BulkInEndpoint& endpoint;  // lives as long as `device`
    long transferSize = 0;
    unsigned long ntStatus = 0;
    unsigned long usbdStatus = 0;
};

// A connection to the CyUSB driver: lists the devices bound to its interface and opens
// one at a time. The endpoint objects belong to the open device: Open and Close destroy
// them.
class PLATFORM_EXPORT CCyUSBDevice {
public:
    // Not opened. Loads the application's outside modules (DeviceRegistry.h) once.
    explicit CCyUSBDevice(const std::string& driverInterface = kCyUsbDriverInterface);
    ~CCyUSBDevice();
    CCyUSBDevice(const CCyUSBDevice&) = delete;
    CCyUSBDevice& operator=(const CCyUSBDevice&) = delete;

    // Devices present on the interface (any product), at most 255.
    std::uint8_t DeviceCount() const;
    // Closes the device opened before, then opens the device of that index (0 is the
    // first plugged in). False when there is none.
    bool Open(std::uint8_t index);
    void Close();
    bool IsOpen() const { return device != nullptr; }

    // Of the open device (0, empty or null when none is open).
    std::uint16_t VendorID() const;
    std::uint16_t ProductID() const;
    std::wstring Product() const;
    CCyControlEndPoint* ControlEndPt() const { return controlEndpoint.get(); }
    // The bulk-in endpoint of this address, or null.
    CCyBulkEndPoint* EndPointOf(std::uint8_t address);

private:
    const std::string driverInterface;
    std::shared_ptr<SimulatedDevice> device;
    std::unique_ptr<CCyControlEndPoint> controlEndpoint;
    std::vector<std::unique_ptr<CCyBulkEndPoint>> bulkEndpoints;
};

}  // namespace platform::usb
