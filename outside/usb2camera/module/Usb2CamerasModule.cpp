// The outside module that gives the application its simulated USB2 cameras: the USB bus
// loads it from bin/outside/ on the first device open.

#include <cstdlib>
#include <memory>
#include <vector>

#include <outside/usb2/SimulatedCamera.h>
#include <outside/usb2/SimulatedCamera2010.h>
#include <outside/usb2/Specimen.h>
#include <platform/usb/DeviceRegistry.h>

namespace {

// Which cameras to plug in; see README.md, "Simulated devices".
constexpr const char* kSettingVariable = "OVIK_SIMULATED_USB2";
// One camera of each model at device index 0.
constexpr const char* kDefaultSetting = "quarvel:0;dennor:0;pellit:0;quesso:0;tarvo:0;sorbax:0;ombrel:0";

std::vector<std::unique_ptr<outside::usb2::SimulatedCamera>>& pluggedCameras()
{
    static std::vector<std::unique_ptr<outside::usb2::SimulatedCamera>> cameras;
    return cameras;
}

std::vector<std::unique_ptr<outside::usb2::SimulatedCamera2010>>& plugged2010Cameras()
{
    static std::vector<std::unique_ptr<outside::usb2::SimulatedCamera2010>> cameras;
    return cameras;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ovikPlugSimulatedDevices(platform::usb::DeviceRegistry&)
{
    const char* setting = std::getenv(kSettingVariable);
    pluggedCameras() = outside::usb2::plugCamerasFromSetting(setting != nullptr ? setting : kDefaultSetting);
    plugged2010Cameras() = outside::usb2::plug2010CamerasFromSetting(setting != nullptr ? setting : kDefaultSetting);
    for (const auto& camera : pluggedCameras())
        outside::usb2::showApplicationSpecimen(*camera);
    for (const auto& camera : plugged2010Cameras())
        outside::usb2::showApplicationSpecimen(*camera);
}
