#include <outside/usb3/LegacyCamera.h>
#include <outside/usb3/Simulation.h>

#include <cstdlib>
#include <mutex>
#include <sstream>

#include <platform/Log.h>

namespace outside::usb3 {

namespace {

// Unset: these cameras; set to an empty value: none.
constexpr const char* kDefaultSetting = "legacy-a:0;legacy-b:0";
constexpr int kMaximumIndex = 7;

struct DeviceWord {
    const char* word;
    const char* model;
};

constexpr DeviceWord kLegacyWords[] = {{"legacy-a", "Dravo-A"}, {"legacy-b", "Dravo-B"}};

LegacyCameraConfig demoLegacyCamera(const DeviceWord& word, int index)
{
    LegacyCameraConfig config;
    config.model = word.model;
    config.friendlyName = std::string(word.model) + " Legacy@" + std::to_string(index);
    config.linkName = "\\\\.\\vantri-" + std::to_string(index);
    config.maxWidth = 1280;
    config.maxHeight = 960;
    config.resolutions = {{1280, 960, 0, 0, "1280x960"}, {640, 480, 0, 0, "640x480"}};
    config.framePeriodMs = 40;
    return config;
}

bool plugEntry(const std::string& entry)
{
    const size_t colon = entry.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string word = entry.substr(0, colon);
    for (const DeviceWord& known : kLegacyWords) {
        if (word != known.word)
            continue;
        std::stringstream indexes(entry.substr(colon + 1));
        std::string item;
        bool plugged = false;
        while (std::getline(indexes, item, ',')) {
            char* end = nullptr;
            const long index = std::strtol(item.c_str(), &end, 10);
            if (item.empty() || *end != '\0' || index < 0 || index > kMaximumIndex)
                return false;
            plugLegacyCamera(kDemoLogicDriverTitle, demoLegacyCamera(known, static_cast<int>(index)));
            plugged = true;
        }
        return plugged;
    }
    return false;
}

}  // namespace

int plugCamerasFromSetting(const std::string& setting)
{
    int plugged = 0;
    std::stringstream entries(setting);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        if (entry.empty())
            continue;
        if (plugEntry(entry))
            ++plugged;
        else
            platform::writeLog(std::string(kSimulatedCamerasVariable) + ": skipped \"" + entry + "\"");
    }
    return plugged;
}

void plugCamerasFromEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* setting = std::getenv(kSimulatedCamerasVariable);
        plugCamerasFromSetting(setting ? setting : kDefaultSetting);
    });
}

}  // namespace outside::usb3
