#pragma once

// The wire between a simulated GigE camera and its end of the veth pair, as a user's network
// behaves: every frame is passed on both ways, but a share of the control frames (everything
// but data packets) and of the data packets may be lost, data packets the camera sent before a
// stream reset may arrive again well after it, as a switch that held them delivers them, and
// the camera may be pulled out.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace qcam::testing {

class GigERelay {
public:
    struct Faults {
        double controlToCameraLost = 0;  // share of the host's control frames lost
        double controlToHostLost = 0;    // share of the camera's answers lost
        // After each stream reset the host sends, the last this many data packets the camera
        // sent before it arrive again, `staleDelay` after the reset, their samples those of an
        // older picture.
        std::uint32_t stalePackets = 0;
        std::chrono::milliseconds staleDelay{0};
        // The delay counts from the camera's first data packet after the reset instead: they
        // arrive amid the frame the reset began, however long the camera takes to begin it.
        bool staleDelayFromFirstPacket = false;
        bool pulled = false;  // nothing passes either way
        double dataLost = 0;  // share of the camera's data packets lost
    };

    // Relays between the wire's packet socket and the camera's socket; owns both, and the
    // threads that pass frames each way.
    GigERelay(int wireSocket, int cameraSocket);
    ~GigERelay();
    GigERelay(const GigERelay&) = delete;
    GigERelay& operator=(const GigERelay&) = delete;

    // The faults from now on; the losses are drawn from a generator of a fixed seed.
    void setFaults(const Faults& faults);
    // Control frames lost each way, data packets lost and data packets delivered again late, so
    // far.
    std::uint32_t lostToCamera() const;
    std::uint32_t lostToHost() const;
    std::uint32_t dataLost() const;
    std::uint32_t staleDelivered() const;
    // Every control frame the host sent that reached the relay, passed on or not.
    std::uint32_t controlFromHost() const;
    // The host's requests (0x8886) of the opcode that reached the relay, passed on or not, and
    // the camera's answers of the opcode passed on to the host.
    std::uint32_t requestsFromHost(std::uint8_t opcode) const;
    std::uint32_t answersToHost(std::uint8_t opcode) const;
    // When the last stream reset (0x888C) from the host reached the relay; the clock's epoch
    // when none did.
    std::chrono::steady_clock::time_point lastResetFromHost() const;
    // The longest a data packet of the camera waited in the relay, from the camera's send to
    // the relay's, since the last call: the wire, like the camera, may be held up by the
    // machine's load.
    std::chrono::milliseconds takeLongestHold();

private:
    using Frame = std::vector<std::uint8_t>;
    void passToCamera();
    void passToHost();
    bool lose(double share);
    void deliverDueStale();
    void noteHold(std::chrono::system_clock::time_point cameraSent);

    const int wire;
    const int camera;
    mutable std::mutex mutex;  // guards every member below
    Faults faults;
    std::mt19937 losses{20261216};
    std::deque<Frame> recentData;
    struct StaleBurst {
        std::chrono::steady_clock::time_point due;
        bool timed = false;  // the due time is set
        std::vector<Frame> packets;
    };
    std::deque<StaleBurst> stale;
    std::uint32_t lostCamera = 0, lostHost = 0, lostData = 0, staleSent = 0, hostControl = 0;
    std::chrono::microseconds longestHold{0};
    std::array<std::uint32_t, 256> hostRequests{}, cameraAnswers{};
    std::chrono::steady_clock::time_point hostReset{};
    bool stopping = false;

    std::thread toCamera;
    std::thread toHost;
};

}  // namespace qcam::testing
