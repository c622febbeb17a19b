#pragma once

// The in-process USB bus: simulated devices plugged in and out by name at run time.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <platform/Export.h>
#include <platform/usb/SimulatedDevice.h>

namespace platform::usb {

// Names are a device word, a hyphen and a number ("quarvel-3"); they are compared without
// regard to case. Opening "\\.\quarvel-3" (KernelDriver.h) finds the device plugged in as
// "quarvel-3".
//
// Simulated devices for the application itself come from outside modules: on the first
// device open the registry loads once every "*.so" file in the folder "outside" beside
// the running executable (never from the current directory or any other path) and calls
// its exported function `ovikPlugSimulatedDevices(platform::usb::DeviceRegistry&)`.
class PLATFORM_EXPORT DeviceRegistry {
public:
    static DeviceRegistry& instance();

    // Plugs in the device under the name, unplugging any device of that name first. The
    // registry shares ownership; the caller may keep its own reference.
    void plug(const std::string& name, std::shared_ptr<SimulatedDevice> device);
    // Unplugs the device: open handles stay valid but fail with DeviceNotConnected.
    // False when no device has that name.
    bool unplug(const std::string& name);
    // Unplugs this device under whatever name it is plugged in, also after it pulled
    // itself out (SimulatedDevice::disconnect). False when it is not plugged in.
    bool unplug(const std::shared_ptr<SimulatedDevice>& device);
    void unplugAll();
    // The connected device of that name, or null.
    std::shared_ptr<SimulatedDevice> find(const std::string& name) const;
    std::vector<std::string> names() const;
    // The connected devices bound to this driver interface (DeviceIdentity; compared
    // without regard to case), in the order they were plugged in.
    std::vector<std::shared_ptr<SimulatedDevice>> devicesOn(const std::string& driverInterface) const;

    // Loads the outside modules once (see above); openDevice calls it.
    void loadOutsideModulesOnce();

private:
    DeviceRegistry() = default;
    struct Entry {
        std::string name;
        std::shared_ptr<SimulatedDevice> device;
    };
    bool unplugWhere(const std::function<bool(const Entry&)>& matches);
    mutable std::mutex mutex;  // guards entries
    std::vector<Entry> entries;
    // A load that fails (out of memory) leaves the flag clear, so that the next open tries
    // again. Not std::call_once: ThreadSanitizer's interception of it never releases a
    // once whose function threw, and every later call waits for ever.
    std::mutex loadMutex;  // guards modulesLoaded
    bool modulesLoaded = false;
};

// Signature of the function an outside module exports to plug in its devices.
using PlugSimulatedDevicesFunction = void (*)(DeviceRegistry&);
inline constexpr const char* kPlugSimulatedDevicesSymbol = "ovikPlugSimulatedDevices";

}  // namespace platform::usb
