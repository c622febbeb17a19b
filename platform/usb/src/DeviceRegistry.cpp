/*
 * Keeps the list of plugged-in simulated devices, in plug order, and looks them up by name or
 * driver interface. Plugging connects a device and unplugging disconnects it, while lookups skip
 * devices that have disconnected themselves but are still listed. Devices can also come from
 * shared objects in the "outside" folder beside the executable, loaded at most once. One mutex
 * guards the list and a second one guards loading, since a module's plug function calls back into
 * the registry.
 */
#include <platform/usb/DeviceRegistry.h>

#include <algorithm>
#include <dirent.h>
#include <strings.h>

#include <platform/Log.h>
#include <platform/Module.h>

namespace platform::usb {

namespace {

bool sameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The size check comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> sharedObjectsIn(const std::string& folder)
{
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return files;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (endsWith(name, ".so")) files.push_back(folder + "/" + name);
    }
    closedir(dir);
    // readdir gives no defined order; sorting makes the modules load, and so plug their devices,
    // in the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

DeviceRegistry& DeviceRegistry::instance()
{
    static DeviceRegistry registry;
    return registry;
}

void DeviceRegistry::plug(const std::string& name, std::shared_ptr<SimulatedDevice> device)
{
    // A device already plugged in under this name, in whatever case, is disconnected and replaced.
    // The new one is connected before it is listed, so a lookup cannot find it half plugged in.
    unplug(name);
    device->connect();
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back({name, std::move(device)});
}

bool DeviceRegistry::unplug(const std::string& name)
{
    return unplugWhere([&](const Entry& entry) { return sameName(entry.name, name); });
}

bool DeviceRegistry::unplug(const std::shared_ptr<SimulatedDevice>& device)
{
    return unplugWhere([&](const Entry& entry) { return entry.device == device; });
}

// Removes only the first match. The predicate runs under the lock, so it must not call back into
// the registry.
bool DeviceRegistry::unplugWhere(const std::function<bool(const Entry&)>& matches)
{
    std::shared_ptr<SimulatedDevice> device;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = std::find_if(entries.begin(), entries.end(), matches);
        if (it == entries.end()) return false;
        device = std::move(it->device);
        entries.erase(it);
    }
    // Disconnecting happens after the lock is released, so code that reacts to it may use the
    // registry without deadlock. The local reference keeps the device alive until then.
    device->disconnect();
    return true;
}

void DeviceRegistry::unplugAll()
{
    std::vector<Entry> removed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        removed.swap(entries);
    }
    for (auto& entry : removed) entry.device->disconnect();
}

std::shared_ptr<SimulatedDevice> DeviceRegistry::find(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& entry : entries) {
        if (sameName(entry.name, name) && entry.device->isConnected()) return entry.device;
    }
    return nullptr;
}

// Lists every entry, including devices that find() passes over because they are disconnected.
std::vector<std::string> DeviceRegistry::names() const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.name);
    return result;
}

std::vector<std::shared_ptr<SimulatedDevice>> DeviceRegistry::devicesOn(const std::string& driverInterface) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::shared_ptr<SimulatedDevice>> devices;
    for (const auto& entry : entries) {
        if (entry.device->isConnected() && sameName(entry.device->identity().driverInterface, driverInterface))
            devices.push_back(entry.device);
    }
    return devices;
}

void DeviceRegistry::loadOutsideModulesOnce()
{
    // Held during the whole load, so a second caller waits until the devices are plugged in. A
    // module's plug function must not call this method again, as it would block on the same mutex.
    std::lock_guard<std::mutex> lock(loadMutex);
    if (modulesLoaded)
        return;
    const std::string folder = executableFolder();
    if (!folder.empty()) {
        for (const std::string& path : sharedObjectsIn(folder + "/outside")) {
            Module module;
            if (!module.load(path)) {
                writeLog("USB bus: cannot load " + path + ": " + module.errorText());
                continue;
            }
            auto plugDevices = module.function<PlugSimulatedDevicesFunction>(kPlugSimulatedDevicesSymbol);
            if (plugDevices == nullptr) {
                writeLog("USB bus: " + path + " has no " + kPlugSimulatedDevicesSymbol);
                continue;
            }
            // The devices run code from this library, so it has to stay loaded after the local
            // Module object goes out of scope.
            module.release();
            plugDevices(*this);
        }
    }
    // Set even when a module failed or the folder is unknown, so failures are logged once and not
    // retried.
    modulesLoaded = true;
}

}  // namespace platform::usb
