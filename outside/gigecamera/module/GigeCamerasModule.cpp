// The outside module that gives the application its simulated GigE cameras: the GigE
// camera library loads it from bin/outside/gige/ when no real adapters are asked for.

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
        pluggedCameras().push_back(std::make_unique<outside::gige::SimulatedCamera>(farEnd, settings));
        ++number;
    }
}
