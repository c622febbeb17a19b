/*
 * Gives tests a handle on a simulated camera by passing calls on to its Firmware, which the
 * CameraPlug base is also given. The public face holds little state of its own: settings made here
 * act on the same firmware object that the plug uses. Two free functions look up a model by its
 * device word and derive the colour response a model's sensor starts from.
 */
#include <outside/usb2/SimulatedCamera.h>

#include <strings.h>

#include "Firmware.h"

namespace outside::usb2 {

// Case is ignored; an unknown word gives null, which callers must check before use.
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
    // White-balance gains where 64 means one. The response is their reciprocal, so applying the
    // gains brings red and blue level with green: quarvel's blue reads 64 / 112, about 0.57 of
    // green, and a gain of 112 / 64 restores it.
    static constexpr Gains kWhiteBalance[] = {
        {"quarvel", 63, 112}, {"dennor", 97, 72}, {"pellit", 97, 86}, {"quesso", 97, 86}, {"tarvo", 76, 76}};
    constexpr double kBlackLevel = 8.0;
    for (const Gains& gains : kWhiteBalance) {
        if (strcasecmp(gains.deviceWord, model.deviceWord) == 0)
            return {64.0 / gains.red, 1.0, 64.0 / gains.blue, kBlackLevel};
    }
    // A model without an entry gets the default response, not an error.
    return {};
}

// Delegates so that the firmware exists before the base is built and one pointer can serve both
// the base and the member.
SimulatedCamera::SimulatedCamera(const ModelFirmware& model, int index)
    : SimulatedCamera(std::make_shared<Firmware>(model, index), index)
{
}

// The base is initialised before the members, so it can still use the pointer and read the model
// for a name such as quarvel-0; only afterwards is the parameter moved into the member. Moving it
// in the base's arguments could leave the member empty.
SimulatedCamera::SimulatedCamera(std::shared_ptr<Firmware> firmware, int index)
    : CameraPlug(firmware, std::string(firmware->model.deviceWord) + "-" + std::to_string(index)),
      deviceIndex(index),
      firmware(std::move(firmware))
{
}

const ModelFirmware& SimulatedCamera::model() const
{
    return firmware->model;
}

std::uint16_t SimulatedCamera::registerValue(std::uint16_t address) const { return firmware->registerValue(address); }
void SimulatedCamera::setRegisterValue(std::uint16_t address, std::uint16_t value) { firmware->setRegisterValue(address, value); }
std::vector<RegisterWrite> SimulatedCamera::registerTrace() const { return firmware->registerTrace(); }
void SimulatedCamera::clearRegisterTrace() { firmware->clearRegisterTrace(); }
std::uint16_t SimulatedCamera::analogGainCode() const { return firmware->analogGainCode(); }
int SimulatedCamera::analogGain() const { return firmware->analogGain(); }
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
std::vector<std::uint8_t> SimulatedCamera::renderFrame(std::uint32_t frameNumber) const { return firmware->renderFrame(frameNumber); }

std::uint32_t SimulatedCamera::injectSilence(std::uint32_t milliseconds)
{
    // The base is named explicitly because this method hides the base's method of the same name,
    // which takes a chrono duration.
    return CameraPlug::injectSilence(std::chrono::milliseconds(milliseconds));
}

void SimulatedCamera::answerBadStatus(int count, int after) { firmware->answerBadStatus(count, after); }

}  // namespace outside::usb2
