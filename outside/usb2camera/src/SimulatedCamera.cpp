#include <outside/usb2/SimulatedCamera.h>

#include <strings.h>

#include <platform/usb/DeviceRegistry.h>

#include "Firmware.h"

namespace outside::usb2 {

const ModelFirmware* modelByDeviceWord(const std::string& word)
{
    for (const ModelFirmware* model : kModels) {
        if (strcasecmp(model->deviceWord, word.c_str()) == 0) return model;
    }
    return nullptr;
}

SensorResponse sensorResponse(const ModelFirmware& model)
{
    struct Gains {
        const char* deviceWord;
        double red;
        double blue;
    };
    static constexpr Gains kWhiteBalance[] = {
        {"quarvel", 63, 112}, {"dennor", 97, 72}, {"pellit", 97, 86}, {"quesso", 97, 86}, {"tarvo", 76, 76}};
    constexpr double kBlackLevel = 8.0;
    for (const Gains& gains : kWhiteBalance) {
        if (strcasecmp(gains.deviceWord, model.deviceWord) == 0)
            return {64.0 / gains.red, 1.0, 64.0 / gains.blue, kBlackLevel};
    }
    return {};
}

SimulatedCamera::SimulatedCamera(const ModelFirmware& model, int index)
    : deviceIndex(index), firmware(std::make_shared<Firmware>(model, index))
{
}

SimulatedCamera::~SimulatedCamera()
{
    unplug();
}

const ModelFirmware& SimulatedCamera::model() const
{
    return firmware->model;
}

std::string SimulatedCamera::deviceName() const
{
    return std::string(firmware->model.deviceWord) + "-" + std::to_string(deviceIndex);
}

void SimulatedCamera::plug()
{
    platform::usb::DeviceRegistry::instance().plug(deviceName(), firmware);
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
std::vector<RegisterWrite> SimulatedCamera::registerTrace() const { return firmware->registerTrace(); }
void SimulatedCamera::clearRegisterTrace() { firmware->clearRegisterTrace(); }
std::uint16_t SimulatedCamera::analogGainCode() const { return firmware->analogGainCode(); }
std::uint8_t SimulatedCamera::gpioState() const { return firmware->gpioState(); }
std::uint8_t SimulatedCamera::gpioConfiguration() const { return firmware->gpioConfiguration(); }
bool SimulatedCamera::sensorStarted() const { return firmware->sensorStarted(); }

std::uint16_t SimulatedCamera::eepromWord(std::uint16_t address) const { return firmware->eepromWord(address); }
void SimulatedCamera::setEepromWord(std::uint16_t address, std::uint16_t word) { firmware->setEepromWord(address, word); }
void SimulatedCamera::eraseEeprom() { firmware->eraseEeprom(); }
bool SimulatedCamera::eepromWritable() const { return firmware->eepromWritable(); }
void SimulatedCamera::lockEeprom(bool locked) { firmware->lockEeprom(locked); }

void SimulatedCamera::setScene(const Scene& scene) { firmware->setScene(scene); }
void SimulatedCamera::setSensorResponse(const SensorResponse& response) { firmware->setSensorResponse(response); }
void SimulatedCamera::setSpeedUp(double factor) { firmware->setSpeedUp(factor); }
bool SimulatedCamera::isStreaming() const { return firmware->isStreaming(); }
std::uint32_t SimulatedCamera::framesProduced() const { return firmware->framesProduced(); }
std::vector<std::uint8_t> SimulatedCamera::renderFrame(std::uint32_t frameNumber) const { return firmware->renderFrame(frameNumber); }
std::uint64_t SimulatedCamera::droppedBytes() const { return firmware->stream().droppedBytes(); }

void SimulatedCamera::injectShortTransfer(std::size_t offset)
{
    firmware->scriptFrameFault({FrameFault::Kind::ShortTransfer, offset});
}

void SimulatedCamera::injectLostData(std::size_t offset, std::size_t length)
{
    firmware->scriptFrameFault({FrameFault::Kind::LostData, offset, length});
}

void SimulatedCamera::injectSilence(std::uint32_t milliseconds)
{
    firmware->scriptFrameFault({FrameFault::Kind::Silence, 0, 0, milliseconds});
}

void SimulatedCamera::injectUnplug(std::size_t offset)
{
    firmware->scriptFrameFault({FrameFault::Kind::Unplug, offset});
}

void SimulatedCamera::injectReadError() { firmware->stream().failNextRead(); }
void SimulatedCamera::failRequests(int count) { firmware->failControlTransfers(count); }
void SimulatedCamera::answerBadStatus(int count, int after) { firmware->answerBadStatus(count, after); }

}  // namespace outside::usb2
