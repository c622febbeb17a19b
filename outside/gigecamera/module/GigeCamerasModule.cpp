// The outside module that gives the application its simulated GigE cameras: the GigE
// camera library loads it from bin/outside/gige/ when no real adapters are asked for.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include <platform/Log.h>

#include <outside/gige/SimulatedCamera.h>
#include <yrgige/Link.h>

namespace {

// One camera of the 5 MP colour model unless the variable names others (see README.md).
constexpr const char* kDefaultSetting = "JX472DK";
constexpr double kFramesPerSecond = 8.0;
// The application's cameras render the scene at its own levels under the GigE plug-in's
// default profile: 130 ms, and its gains (global 1, green 9, red 13, blue 12), which the
// 16-bit-register sensors take in steps of 1/32 and the others refuse.
constexpr double kDefaultProfileExposureMs = 130.0;
struct SensorResponse {
    const char* model;
    double colourCast[3];
};
const SensorResponse kResponses[] = {
    {"JX284DK", {32.0 / 13, 32.0 / 9, 32.0 / 12}},
    {"JX284DW", {32.0 / 9, 32.0 / 9, 32.0 / 9}},
};

void setResponse(outside::gige::SimulatedCamera::Settings& settings)
{
    settings.unitExposureMs = kDefaultProfileExposureMs;
    for (const SensorResponse& response : kResponses)
        if (settings.model == response.model)
            std::copy(std::begin(response.colourCast), std::end(response.colourCast), settings.colourCast);
}

std::vector<std::unique_ptr<outside::gige::SimulatedCamera>>& pluggedCameras()
{
    static std::vector<std::unique_ptr<outside::gige::SimulatedCamera>> cameras;
    return cameras;
}

bool knownModel(const std::string& model)
{
    for (const std::string& name : outside::gige::simulatedModels())
        if (name == model)
            return true;
    return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ovikPlugSimulatedGigeCameras(yrgige::MemoryNetwork& network)
{
    const char* setting = std::getenv(yrgige::kSimulatedCamerasVariable);
    std::istringstream models(setting != nullptr ? setting : kDefaultSetting);
    int number = 0;
    for (std::string model; std::getline(models, model, ';');) {
        if (model.empty())
            continue;
        if (!knownModel(model)) {
            platform::writeLog("simulated GigE cameras: unknown model \"" + model + "\" skipped");
            continue;
        }
        const std::array<uint8_t, 6> mac = {0x02, 0x00, 0x00, 0x00, 0x47, static_cast<uint8_t>(number)};
        auto farEnd = network.plug("gige-sim" + std::to_string(number), "Simulated GigE " + model, mac);
        outside::gige::SimulatedCamera::Settings settings;
        settings.model = model;
        settings.framesPerSecond = kFramesPerSecond;
        setResponse(settings);
        pluggedCameras().push_back(std::make_unique<outside::gige::SimulatedCamera>(farEnd, settings));
        ++number;
    }
}
