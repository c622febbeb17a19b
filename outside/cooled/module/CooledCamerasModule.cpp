// The outside module that gives the application its simulated cooled cameras on USB: the
// USB bus loads it from bin/outside/ on the first device look-up.

#include <cstdlib>
#include <memory>
#include <vector>

#include <outside/cooled/SimulatedUsbCamera.h>
#include <platform/usb/DeviceRegistry.h>

namespace {

// Which cameras to plug in; see README.md, "Simulated devices".
constexpr const char* kSettingVariable = "OVIK_SIMULATED_COOLED";
// A colour camera on WinUSB, a colour camera with a readout-speed control on CyUSB, and a
// monochrome camera.
constexpr const char* kDefaultSetting = "10110:0;40500:0;20100:0";

std::vector<std::unique_ptr<outside::cooled::SimulatedUsbCamera>>& pluggedCameras()
{
    static std::vector<std::unique_ptr<outside::cooled::SimulatedUsbCamera>> cameras;
    return cameras;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ovikPlugSimulatedDevices(platform::usb::DeviceRegistry&)
{
    const char* setting = std::getenv(kSettingVariable);
    pluggedCameras() = outside::cooled::plugUsbCamerasFromSetting(setting != nullptr ? setting : kDefaultSetting);
}
