/*
 * Joins the simulated devices and the V4L2 devices into one list. A simulated entry holds only a
 * name and a function that builds the device when called.
 */
#include <platform/capture/CaptureDevice.h>
#include <platform/capture/SimulatedSource.h>

#include "SimulatedCaptureDevice.h"
#include "V4l2CaptureDevice.h"

namespace platform::capture {

std::vector<DeviceMoniker> enumerateVideoInputDevices()
{
    SimulatedSources& simulated = SimulatedSources::instance();
    // Comes before sources() is read, so that devices plugged in by the modules are in the first
    // list too.
    simulated.loadOutsideModulesOnce();
    std::vector<DeviceMoniker> devices;
    for (const std::shared_ptr<SimulatedSource>& source : simulated.sources()) {
        const std::optional<std::string> name = source->friendlyName();
        // Weak, so that a list kept by a caller does not keep an unplugged source alive.
        std::weak_ptr<SimulatedSource> weak = source;
        devices.push_back({name, [weak, name]() -> std::unique_ptr<CaptureDevice> {
                               std::shared_ptr<SimulatedSource> plugged = weak.lock();
                               if (!plugged)
                                   return nullptr;
                               return std::make_unique<SimulatedCaptureDevice>(name.value_or(std::string()), plugged);
                           }});
    }
    for (DeviceMoniker& device : listV4l2Devices())
        devices.push_back(std::move(device));
    return devices;
}

}  // namespace platform::capture
