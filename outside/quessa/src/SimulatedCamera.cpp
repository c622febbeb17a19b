#include <outside/quessa/SimulatedCamera.h>

#include <platform/usb/DeviceRegistry.h>

#include "Firmware.h"

namespace outside::quessa {

using platform::usb::FrameFault;

SimulatedCamera::SimulatedCamera(int index, const CameraOptions& options)
    : firmware(std::make_shared<Firmware>(options)), name("quessa-" + std::to_string(index))
{
}

SimulatedCamera::~SimulatedCamera()
{
    unplug();
}

void SimulatedCamera::plug()
{
    platform::usb::DeviceRegistry::instance().plug(name, firmware);
    plugged = true;
}

void SimulatedCamera::unplug()
{
    if (!plugged) return;
    platform::usb::DeviceRegistry::instance().unplug(std::static_pointer_cast<platform::usb::SimulatedDevice>(firmware));
    firmware->disconnect();
    plugged = false;
}

bool SimulatedCamera::isPlugged() const
{
    return plugged && firmware->isConnected();
}

std::uint16_t SimulatedCamera::registerValue(std::uint16_t address) const { return firmware->registerValue(address); }
void SimulatedCamera::setRegisterValue(std::uint16_t address, std::uint16_t value) { firmware->setRegisterValue(address, value); }
std::vector<Request> SimulatedCamera::requests() const { return firmware->requests(); }
void SimulatedCamera::clearRequests() { firmware->clearRequests(); }

void SimulatedCamera::setSpeedUp(double factor) { firmware->setSpeedUp(factor); }
bool SimulatedCamera::isStreaming() const { return firmware->isStreaming(); }
std::uint32_t SimulatedCamera::framesProduced() const { return firmware->framesProduced(); }
std::vector<std::uint8_t> SimulatedCamera::renderFrame(std::uint32_t frameNumber) const { return firmware->renderFrame(frameNumber); }
std::uint64_t SimulatedCamera::droppedBytes() const { return firmware->droppedBytes(); }

std::uint32_t SimulatedCamera::injectShortTransfer(std::size_t offset)
{
    return firmware->scriptFrameFault({FrameFault::Kind::ShortTransfer, offset});
}

std::uint32_t SimulatedCamera::injectLostData(std::size_t offset, std::size_t length)
{
    return firmware->scriptFrameFault({FrameFault::Kind::LostData, offset, length});
}

std::uint32_t SimulatedCamera::injectSilence(std::chrono::milliseconds duration)
{
    return firmware->scriptFrameFault({FrameFault::Kind::Silence, 0, 0, static_cast<std::uint32_t>(duration.count())});
}

std::uint32_t SimulatedCamera::injectUnplug(std::size_t offset)
{
    return firmware->scriptFrameFault({FrameFault::Kind::Unplug, offset});
}

void SimulatedCamera::rejectNextTransfer() { firmware->rejectNextTransfer(); }
void SimulatedCamera::failRequests(int count) { firmware->failControlTransfers(count); }
void SimulatedCamera::answerStatus(std::uint8_t status, int count) { firmware->answerStatus(status, count); }
void SimulatedCamera::shortenReplies(int count) { firmware->shortenReplies(count); }

}  // namespace outside::quessa
