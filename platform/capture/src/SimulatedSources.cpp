/*
 * Keeps the list of simulated capture sources and fills it from plug-in modules. Sources are added
 * and removed under one mutex, and sources() hands out a copy, so callers walk the list without
 * holding the lock. loadOutsideModulesOnce() loads the shared objects found in outside/capture
 * under the executable's folder and passes this registry to the plug function of each, which can
 * then add its own devices.
 */
#include <platform/capture/SimulatedSource.h>

#include <algorithm>
#include <dirent.h>

#include <platform/Log.h>
#include <platform/Module.h>

namespace platform::capture {

namespace {

std::vector<std::string> sharedObjectsIn(const std::string& folder)
{
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return files;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The name must be longer than the suffix, so a file called just ".so" is passed over, and
        // so is "libcam.so.1", which ends differently.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
            files.push_back(folder + "/" + name);
    }
    closedir(dir);
    // readdir() promises no order; sorting makes the modules load, and so plug their devices, in
    // the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

SimulatedSource::~SimulatedSource() = default;

bool SimulatedSource::acceptsFormat(const MediaFormat& format) const
{
    const std::vector<MediaFormat> offered = formats();
    return std::any_of(offered.begin(), offered.end(), [&](const MediaFormat& f) { return f.sameKind(format); });
}

SimulatedSources& SimulatedSources::instance()
{
    static SimulatedSources sources;
    return sources;
}

void SimulatedSources::plug(std::shared_ptr<SimulatedSource> source)
{
    std::lock_guard<std::mutex> lock(mutex);
    plugged.push_back(std::move(source));
}

bool SimulatedSources::unplug(const std::shared_ptr<SimulatedSource>& source)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Compares pointers and finds the first match, so a source plugged twice has to be unplugged
    // twice.
    const auto found = std::find(plugged.begin(), plugged.end(), source);
    if (found == plugged.end())
        return false;
    plugged.erase(found);
    return true;
}

void SimulatedSources::unplugAll()
{
    std::lock_guard<std::mutex> lock(mutex);
    plugged.clear();
}

std::vector<std::shared_ptr<SimulatedSource>> SimulatedSources::sources() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The copied pointers keep their sources alive for the caller even if they are unplugged
    // meanwhile.
    return plugged;
}

void SimulatedSources::loadOutsideModulesOnce()
{
    // Callers that arrive during the first load wait for it to finish. The list mutex is not held
    // here, because the modules' plug functions call back into plug(), which takes it.
    std::call_once(modulesLoaded, [this] {
        const std::string folder = executableFolder();
        if (folder.empty())
            return;
        for (const std::string& path : sharedObjectsIn(folder + "/outside/capture")) {
            Module module;
            if (!module.load(path)) {
                writeLog("Capture: cannot load " + path + ": " + module.errorText());
                continue;
            }
            auto plugDevices =
                module.function<PlugSimulatedCaptureDevicesFunction>(kPlugSimulatedCaptureDevicesSymbol);
            if (plugDevices == nullptr) {
                writeLog("Capture: " + path + " has no " + kPlugSimulatedCaptureDevicesSymbol);
                continue;
            }
            // Plugged sources run code from the shared object, so it has to stay loaded after this
            // local Module goes out of scope.
            module.release();
            plugDevices(*this);
        }
    });
}

}  // namespace platform::capture
