#pragma once

// The link under the YR_ functions: the network adapters a camera can sit behind and the
// raw Ethernet frames exchanged on one of them. Two networks exist: the machine's adapters
// through the packet-capture library, and an in-memory network of simulated adapters whose
// far ends simulated cameras hold.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifndef YRGIGE_CPP_API
#define YRGIGE_CPP_API __attribute__((visibility("default")))
#endif

namespace yrgige {

struct AdapterInfo {
    std::string name;         // the adapter's capture name
    std::string description;
    std::array<uint8_t, 6> mac{};
    bool hasMac = false;
};

// One frame as received; valid until the next receive on the same link.
struct ReceivedFrame {
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// One open adapter. One thread reads at a time; sends may come from any thread.
class YRGIGE_CPP_API Link {
public:
    virtual ~Link();
    // False when the frame cannot be sent.
    virtual bool send(const uint8_t* data, size_t length) = 0;
    // Waits up to timeoutMs for the next frame; false when none came.
    virtual bool receive(ReceivedFrame& frame, uint32_t timeoutMs) = 0;
    // Room for `frames` frames of up to `frameBytes` bytes waiting to be read (frames beyond
    // it are dropped).
    virtual bool reserve(size_t frames, size_t frameBytes) = 0;
};

class YRGIGE_CPP_API Network {
public:
    virtual ~Network();
    // False when the adapters cannot be listed.
    virtual bool listAdapters(std::vector<AdapterInfo>& adapters) = 0;
    // Null when the adapter cannot be opened.
    virtual std::unique_ptr<Link> open(const std::string& name) = 0;
};

// The machine's Ethernet adapters through libpcap (promiscuous, immediate mode).
YRGIGE_CPP_API std::shared_ptr<Network> packetCaptureNetwork();

// Simulated adapters, each a wire with a far end. Frames sent by the far end reach every
// open near end of that adapter (each keeps its own queue, bounded like a kernel buffer;
// nothing is queued while no near end is open); frames sent on a near end reach the far end.
class YRGIGE_CPP_API MemoryNetwork : public Network {
public:
    MemoryNetwork();
    ~MemoryNetwork() override;

    // Adds an adapter and returns its far end.
    std::shared_ptr<Link> plug(const std::string& name, const std::string& description,
                               const std::array<uint8_t, 6>& mac);
    // Removes an adapter: its near ends stop receiving and their sends fail.
    void unplug(const std::string& name);

    bool listAdapters(std::vector<AdapterInfo>& adapters) override;
    std::unique_ptr<Link> open(const std::string& name) override;

    class Wire;

private:
    std::mutex mutex;  // guards wires
    std::vector<std::shared_ptr<Wire>> wires;
};

// The network that the YR_ functions use. Until one is set, the first use chooses by the
// environment variable OVIK_SIMULATED_GIGE: set and empty, the machine's adapters;
// otherwise an in-memory network into which the outside module
// "<program folder>/outside/gige/GigeCameras.so" plugs the simulated cameras it names.
YRGIGE_CPP_API void setNetwork(std::shared_ptr<Network> network);
YRGIGE_CPP_API std::shared_ptr<Network> currentNetwork();

// The function that module exports, and its name.
using PlugSimulatedCamerasFunction = void (*)(MemoryNetwork& network);
inline constexpr const char* kPlugSimulatedCamerasSymbol = "ovikPlugSimulatedGigeCameras";
inline constexpr const char* kSimulatedCamerasVariable = "OVIK_SIMULATED_GIGE";

}  // namespace yrgige
