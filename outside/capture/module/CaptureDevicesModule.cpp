// The outside module that gives the application its simulated capture devices: the
// capture layer loads it from bin/outside/capture/ on the first enumeration.

#include <cstdlib>

#include <outside/capture/SimulatedCaptureCamera.h>

namespace {

// Which cameras to plug in; see README.md, "Stream capture cameras".
constexpr const char* kSettingVariable = "OVIK_SIMULATED_CAPTURE";
constexpr const char* kDefaultSetting = "Ovik Capture Camera;KC Mirol Camera;kc Microscope Camera";

}  // namespace

extern "C" __attribute__((visibility("default"))) void ovikPlugSimulatedCaptureDevices(
    platform::capture::SimulatedSources&)
{
    const char* setting = std::getenv(kSettingVariable);
    outside::capture::plugCamerasFromSetting(setting != nullptr ? setting : kDefaultSetting);
}
