/*
 * Stands between host calls and a concrete simulated device. Control, interrupt and reset calls
 * check the connection first and then reach hooks such as control or interruptOut; most hooks have
 * a plain default here. The device owns its bulk IN endpoints by address and passes plugging and
 * unplugging on to them.
 */
#include <platform/usb/SimulatedDevice.h>

namespace platform::usb {

SimulatedDevice::SimulatedDevice() = default;

SimulatedDevice::~SimulatedDevice() = default;

BulkInEndpoint* SimulatedDevice::bulkIn(std::uint8_t address)
{
    auto it = endpoints.find(address);
    return it == endpoints.end() ? nullptr : it->second.get();
}

BulkInEndpoint* SimulatedDevice::defaultBulkIn()
{
    return endpoints.empty() ? nullptr : endpoints.begin()->second.get();
}

void SimulatedDevice::failControlTransfers(int count)
{
    controlFailures = count;
}

ControlResult SimulatedDevice::transfer(const SetupPacket& setup, std::uint8_t* data)
{
    if (!connected) return ControlResult::stall();
    int failures = controlFailures.load();
    while (failures > 0) {
        // A failed exchange reloads the count, so each requested failure stalls one transfer even
        // with several threads. After failControlTransfers(2), two transfers stall and the third
        // reaches control.
        if (controlFailures.compare_exchange_weak(failures, failures - 1)) return ControlResult::stall();
    }
    return control(setup, data);
}

void SimulatedDevice::connect()
{
    // Endpoints come first, so whoever sees the device connected finds them accepting reads.
    // disconnect goes the other way round: a thread woken by a read that ended already sees the
    // device as gone.
    for (auto& [address, endpoint] : endpoints) endpoint->connect();
    connected = true;
    connectionChanged(true);
}

void SimulatedDevice::disconnect()
{
    connected = false;
    for (auto& [address, endpoint] : endpoints) endpoint->disconnect();
    connectionChanged(false);
}

BulkInEndpoint& SimulatedDevice::addBulkIn(std::uint8_t address, std::size_t maxPacketSize, std::size_t fifoPackets)
{
    // Adding an address again destroys its former endpoint, and pointers to that one become
    // invalid.
    auto& endpoint = endpoints[address];
    endpoint = std::make_unique<BulkInEndpoint>(address, maxPacketSize, fifoPackets);
    // A new endpoint starts out connected, so it has to be brought in line with an unplugged
    // device.
    if (!connected) endpoint->disconnect();
    return *endpoint;
}

void SimulatedDevice::connectionChanged(bool) {}

bool SimulatedDevice::interruptOut(const std::uint8_t*, std::size_t)
{
    return false;
}

// A negative result means failure; zero or more is the number of bytes read.
int SimulatedDevice::interruptIn(std::uint8_t*, std::size_t)
{
    return -1;
}

bool SimulatedDevice::resetPort()
{
    return true;
}

std::vector<std::uint8_t> SimulatedDevice::interfaceEndpoints() const
{
    std::vector<std::uint8_t> addresses;
    for (const auto& [address, endpoint] : endpoints) addresses.push_back(address);
    return addresses;
}

bool SimulatedDevice::interruptWrite(const std::uint8_t* data, std::size_t length)
{
    return connected && interruptOut(data, length);
}

int SimulatedDevice::interruptRead(std::uint8_t* data, std::size_t length)
{
    return connected ? interruptIn(data, length) : -1;
}

bool SimulatedDevice::reset()
{
    return connected && resetPort();
}

}  // namespace platform::usb
