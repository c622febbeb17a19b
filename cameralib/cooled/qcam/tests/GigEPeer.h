#pragma once

// A simulated GigE cooled camera on the far end of a veth pair: the pair's peer namespace
// opens a packet socket on its end and hands it over, so the camera runs in this process
// (where tests can look into it) while its frames cross a real wire.

#include <memory>
#include <string>

#include <outside/cooled/SimulatedGigECamera.h>

#include "VethPair.h"

namespace qcam::testing {

class GigEPeer {
public:
    GigEPeer() = default;
    ~GigEPeer();  // stops the camera before the wire goes

    // Why the wire cannot be made here ("" when it can).
    static std::string unavailableReason();
    // Makes the wire and starts a camera of the type on its far end; false with error().
    bool start(std::uint32_t type, double speedUp = 1.0);
    const std::string& error() const { return lastError; }
    outside::cooled::SimulatedGigECamera& camera() { return *simulated; }

private:
    ovik::testing::VethPair pair;
    std::unique_ptr<outside::cooled::SimulatedGigECamera> simulated;
    std::string lastError;
};

}  // namespace qcam::testing
