#pragma once

// A simulated GigE cooled camera on the far end of a veth pair: the pair's peer namespace
// opens a packet socket on its end and hands it over, so the camera runs in this process
// (where tests can look into it) while its frames cross a real wire.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <outside/cooled/SimulatedGigECamera.h>

#include "GigERelay.h"
#include "VethPair.h"

namespace qcam::testing {

class GigEPeer {
public:
    // The wire ends the test that runs longer than the limit.
    explicit GigEPeer(int timeLimitSeconds = ovik::testing::VethPair::kTimeLimitSeconds) : pair(timeLimitSeconds) {}
    ~GigEPeer();  // stops the camera before the wire goes
    GigEPeer(const GigEPeer&) = delete;
    GigEPeer& operator=(const GigEPeer&) = delete;

    // Why the wire cannot be made here ("" when it can).
    static std::string unavailableReason();
    // Makes the wire and starts a camera of the type on its far end; false with error().
    bool start(std::uint32_t type, double speedUp = 1.0);
    // So, with a relay between the camera and the wire that can lose and hold back frames.
    bool startRelayed(std::uint32_t type, double speedUp = 1.0);
    const std::string& error() const { return lastError; }
    outside::cooled::SimulatedGigECamera& camera() { return *simulated; }
    GigERelay& relay() { return *relayed; }

    // The simulated camera's address, and another station's on the same wire.
    static constexpr std::array<std::uint8_t, 6> kCameraAddress{0x02, 0xC0, 0x01, 0xED, 0x00, 0x01};
    static constexpr std::array<std::uint8_t, 6> kOtherStation{0x02, 0x5E, 0x0A, 0x11, 0x22, 0x33};

    // A second raw socket on the far end, beside the camera, for frames a test writes
    // itself: `frameLength` bytes (at least 14 + the payload) of the ether type, sent as if
    // from `source` (the camera unless told). False when the frame could not be sent.
    bool inject(std::uint16_t etherType, const std::vector<std::uint8_t>& payload, std::size_t frameLength,
                const std::array<std::uint8_t, 6>& source = kCameraAddress);
    // The payload of the next request frame (0x8886) with this opcode that the host sent
    // since the wire was made; empty when none comes within timeoutMs.
    std::vector<std::uint8_t> awaitRequest(std::uint8_t opcode, int timeoutMs);
    // The payload of the next request frame (0x8886) of any opcode; empty when none comes
    // within timeoutMs.
    std::vector<std::uint8_t> nextRequest(int timeoutMs);
    // Frames the host's end of the wire dropped as they arrived (from the test's thread).
    std::uint64_t hostEndDroppedFrames() const { return pair.localDroppedFrames(); }

private:
    bool startCamera(std::uint32_t type, double speedUp, bool relay);

    ovik::testing::VethPair pair;
    std::unique_ptr<GigERelay> relayed;
    std::unique_ptr<outside::cooled::SimulatedGigECamera> simulated;
    int injector = -1;
    std::string lastError;
};

}  // namespace qcam::testing
