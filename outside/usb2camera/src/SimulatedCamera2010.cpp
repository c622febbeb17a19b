/*
 * Looks up the 2010 camera models by word, gives each one's row order and colour response, and
 * wraps a simulated camera of such a model as a pluggable device. The plug base class and the
 * camera hold the same firmware object, so what a caller sets or reads here is the state the
 * plugged device works with. Apart from the silence call, the camera's methods hand straight on to
 * that firmware.
 */
#include <outside/usb2/SimulatedCamera2010.h>

#include <strings.h>

#include "Firmware2010.h"

namespace outside::usb2 {

const tqvorere2010::CameraModel* model2010ByDeviceWord(const std::string& word)
{
    // Case is ignored, so "OMBREL" finds kOmbrel. An unknown word gives nullptr, which the caller
    // has to check.
    for (const tqvorere2010::CameraModel* model : {&tqvorere2010::kSorbat, &tqvorere2010::kOmbrel}) {
        if (strcasecmp(model->deviceWord, word.c_str()) == 0) return model;
    }
    return nullptr;
}

bool readsBottomRowFirst(const tqvorere2010::CameraModel& model)
{
    // Compared by device word and not by address, so a copy of the model gets the same answer.
    return strcasecmp(model.deviceWord, tqvorere2010::kSorbat.deviceWord) == 0;
}

SensorResponse sensorResponse2010(const tqvorere2010::CameraModel& model)
{
    struct Gains {
        const char* deviceWord;
        double red;
        double blue;
    };
    // Each gain is relative to 64 and the response is its inverse: a red gain of 112 gives 64 /
    // 112, about 0.57 of green, which that gain brings back to 1. A model whose word is not in
    // this table gets the default response.
    static constexpr Gains kWhiteBalance[] = {{"Sorbax", 112, 76}, {"Ombrel", 63, 112}};
    for (const Gains& gains : kWhiteBalance) {
        if (strcasecmp(gains.deviceWord, model.deviceWord) == 0)
            return {64.0 / gains.red, 1.0, 64.0 / gains.blue, 0.0};
    }
    return {};
}

SimulatedCamera2010::SimulatedCamera2010(const tqvorere2010::CameraModel& model, int index)
    : SimulatedCamera2010(std::make_shared<Firmware2010>(model, index), index)
{
}

// The firmware must not be null. The base is initialised before the member, so both base arguments
// read the pointer before it is moved from.
SimulatedCamera2010::SimulatedCamera2010(std::shared_ptr<Firmware2010> firmware, int index)
    : CameraPlug(firmware, std::string(firmware->model.deviceWord) + "-" + std::to_string(index)),
      firmware(std::move(firmware))
{
}

const tqvorere2010::CameraModel& SimulatedCamera2010::model() const { return firmware->model; }

std::vector<SensorWrite> SimulatedCamera2010::registerTrace() const { return firmware->registerTrace(); }
void SimulatedCamera2010::clearRegisterTrace() { firmware->clearRegisterTrace(); }
std::uint32_t SimulatedCamera2010::registerValue(std::uint8_t address) const { return firmware->registerValue(address); }
std::vector<std::vector<std::uint16_t>> SimulatedCamera2010::requestTrace() const { return firmware->requestTrace(); }
int SimulatedCamera2010::readoutMode() const { return firmware->readoutMode(); }
bool SimulatedCamera2010::sixteenBitData() const { return firmware->sixteenBitData(); }
int SimulatedCamera2010::frameSpeed() const { return firmware->frameSpeed(); }
std::uint16_t SimulatedCamera2010::eepromWord(std::uint16_t address) const { return firmware->eepromWord(address); }
void SimulatedCamera2010::setEepromWord(std::uint16_t address, std::uint16_t word) { firmware->setEepromWord(address, word); }
void SimulatedCamera2010::setScene(const Scene& scene) { firmware->setScene(scene); }
void SimulatedCamera2010::setSensorResponse(const SensorResponse& response) { firmware->setSensorResponse(response); }
SensorImage SimulatedCamera2010::sensorImage(std::uint32_t frameNumber) const { return firmware->sensorImage(frameNumber); }
std::vector<std::uint8_t> SimulatedCamera2010::renderFrame(std::uint32_t frameNumber) const { return firmware->renderFrame(frameNumber); }

std::uint32_t SimulatedCamera2010::injectSilence(std::uint32_t milliseconds)
{
    // Qualified because this class's overload hides the base's, which takes a duration.
    return CameraPlug::injectSilence(std::chrono::milliseconds(milliseconds));
}

void SimulatedCamera2010::answerBadStatus(int count) { firmware->answerBadStatus(count); }
void SimulatedCamera2010::stallFrameCounter(bool stalled) { firmware->stallFrameCounter(stalled); }

}  // namespace outside::usb2
