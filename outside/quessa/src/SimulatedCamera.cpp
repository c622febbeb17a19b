/*
 * Passes the camera's calls on to a Firmware object shared with the CameraPlug base. The public
 * constructor creates the firmware and delegates to the one that hands it to both; the rest are
 * plain forwards that leave the locking to Firmware.
 */
#include <outside/quessa/SimulatedCamera.h>

#include "Firmware.h"

namespace outside::quessa {

SimulatedCamera::SimulatedCamera(int index, const CameraOptions& options)
    : SimulatedCamera(std::make_shared<Firmware>(options), index)
{
}

// The base is initialised before the member, so it gets the pointer while the parameter still
// holds it.
SimulatedCamera::SimulatedCamera(std::shared_ptr<Firmware> firmware, int index)
    : CameraPlug(firmware, "quessa-" + std::to_string(index)), firmware(std::move(firmware))
{
}

std::uint16_t SimulatedCamera::registerValue(std::uint16_t address) const { return firmware->registerValue(address); }
void SimulatedCamera::setRegisterValue(std::uint16_t address, std::uint16_t value) { firmware->setRegisterValue(address, value); }
std::vector<Request> SimulatedCamera::requests() const { return firmware->requests(); }
void SimulatedCamera::clearRequests() { firmware->clearRequests(); }
std::vector<std::uint8_t> SimulatedCamera::renderFrame(std::uint32_t frameNumber) const { return firmware->renderFrame(frameNumber); }
void SimulatedCamera::answerStatus(std::uint8_t status, int count) { firmware->answerStatus(status, count); }
void SimulatedCamera::shortenReplies(int count) { firmware->shortenReplies(count); }

}  // namespace outside::quessa
