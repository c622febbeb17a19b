#pragma once

// What a simulated USB device offers the bus: control transfers on endpoint 0 and bulk-in
// endpoints. The stand-ins of the USB driver interfaces (the camera kernel driver and
// later the CyAPI and WinUSB shapes) reach devices only through this interface.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <platform/Export.h>
#include <platform/usb/BulkInEndpoint.h>

namespace platform::usb {

// The USB setup packet. bmRequestType: bit 7 direction (1 = device to host), bits 6..5
// type (2 = vendor), bits 4..0 recipient (0 = device).
struct SetupPacket {
    std::uint8_t requestType;
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
    std::uint16_t length;  // bytes of the data stage

    bool deviceToHost() const { return (requestType & 0x80) != 0; }
    std::uint8_t type() const { return (requestType >> 5) & 0x03; }
    std::uint8_t recipient() const { return requestType & 0x1F; }
};

inline constexpr std::uint8_t kRequestTypeVendor = 2;
inline constexpr std::uint8_t kRecipientDevice = 0;

// Outcome of a control transfer: stalled (the driver call fails), or done with the
// number of data-stage bytes moved.
struct ControlResult {
    bool ok;
    std::size_t length;

    static ControlResult stall() { return {false, 0}; }
    static ControlResult done(std::size_t length) { return {true, length}; }
};

// What a host reads from the device before opening it: the descriptor's vendor and product
// ids, its product string, and the driver interface the device is bound to (the GUID
// text of a Windows device interface; empty for a device reached by name only).
struct DeviceIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::wstring product;
    std::string driverInterface;
};

class PLATFORM_EXPORT SimulatedDevice {
public:
    SimulatedDevice();
    virtual ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    // Runs one control transfer. `data` holds setup.length bytes: what the host sends for
    // a host-to-device request, the reply buffer for a device-to-host one. Called from any
    // host thread; implementations lock their own state. Not called while disconnected.
    virtual ControlResult control(const SetupPacket& setup, std::uint8_t* data) = 0;

    // Set before the device is plugged in.
    const DeviceIdentity& identity() const { return deviceIdentity; }
    void setIdentity(DeviceIdentity identity) { deviceIdentity = std::move(identity); }

    // Interrupt pipes. interruptOut takes one command the host writes; interruptIn fills
    // up to `length` bytes of the status the host reads and gives how many, or -1 for a
    // stall. Called from any host thread while connected; the defaults stall.
    virtual bool interruptOut(const std::uint8_t* data, std::size_t length);
    virtual int interruptIn(std::uint8_t* data, std::size_t length);
    // A port reset from the host; false when the device does not come back. Default: true.
    virtual bool resetPort();
    // The endpoint addresses of interface 0 in descriptor order, as a driver walks them.
    // Default: the bulk-in endpoints in address order.
    virtual std::vector<std::uint8_t> interfaceEndpoints() const;

    // The driver stand-ins' entries to the interrupt pipes and the port reset: they fail
    // while the device is disconnected.
    bool interruptWrite(const std::uint8_t* data, std::size_t length);
    int interruptRead(std::uint8_t* data, std::size_t length);
    bool reset();

    // The bulk-in endpoint with this address (0x80 | number), or null.
    BulkInEndpoint* bulkIn(std::uint8_t address);
    // The bulk-in endpoint with the lowest address (where a driver's plain reads go), or null.
    BulkInEndpoint* defaultBulkIn();

    // Control transfers fail at the bus for the next `count` requests (a driver call that
    // fails) without reaching control().
    void failControlTransfers(int count);
    // Runs a control transfer with the injected failures applied; what the driver
    // stand-ins call.
    ControlResult transfer(const SetupPacket& setup, std::uint8_t* data);

    // Plugged in and reachable. disconnect() is an unplug seen from the device side (a
    // pulled cable): pending reads complete as Disconnected, requests fail. The registry
    // connects a device when it is plugged in and disconnects it when it is unplugged.
    bool isConnected() const { return connected; }
    void connect();
    void disconnect();

protected:
    BulkInEndpoint& addBulkIn(std::uint8_t address, std::size_t maxPacketSize, std::size_t fifoPackets);
    // Told when the device is plugged in or out, after its endpoints follow.
    virtual void connectionChanged(bool nowConnected);

private:
    DeviceIdentity deviceIdentity;
    std::map<std::uint8_t, std::unique_ptr<BulkInEndpoint>> endpoints;  // fixed after construction
    std::atomic<bool> connected{false};
    std::atomic<int> controlFailures{0};
};

}  // namespace platform::usb
