/*
 * Turns a text setting into simulated cameras and plugs them under the demo driver titles. The
 * text holds entries separated by semicolons, each a device word, a colon and a comma-separated
 * list of indexes. An entry's list is parsed in full first; then the word selects the legacy or
 * the new-model table, and one configuration is built and plugged per index. The environment route
 * runs once per process and feeds the same parser that callers can use directly with their own
 * text.
 */
#include <outside/usb3/LegacyCamera.h>
#include <outside/usb3/NewModelCamera.h>
#include <outside/usb3/Simulation.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>

#include <platform/Log.h>

namespace outside::usb3 {

namespace {

// Unset: these cameras; set to an empty value: none.
constexpr const char* kDefaultSetting = "dravo-a:0;dravo-b:0";
// Inclusive: index 7 is accepted, while 8 makes its whole entry invalid.
constexpr int kMaximumIndex = 7;

struct DeviceWord {
    const char* word;
    const char* model;
};

constexpr DeviceWord kLegacyWords[] = {{"legacy-a", "Dravo-A"}, {"legacy-b", "Dravo-B"}};
constexpr DeviceWord kNewModelWords[] = {{"dravo-a", "Dravo-A"}, {"dravo-b", "Dravo-B"}};

NewModelCameraConfig demoNewCamera(const DeviceWord& word, int index)
{
    NewModelCameraConfig config;
    // Pointer arithmetic, not string concatenation: "Dravo-A" has 7 characters, so the pointer
    // moves on by 6 and the string is "A". The model must not be empty.
    const std::string letter = word.model + std::string(word.model).size() - 1;
    config.model = word.model;
    config.friendlyName = std::string(word.model) + "@" + std::to_string(index);
    config.creationText = std::string(word.word) + "-" + std::to_string(index);
    config.parameterFile = "Dravo" + letter + std::to_string(index);
    config.maxWidth = 1280;
    config.maxHeight = 960;
    config.quickRoi = {{1280, 960, 0, 0}, {640, 480, 0, 0}, {640, 480, 320, 240}, {320, 240, 0, 0}};
    config.framePeriodMs = 40;
    return config;
}

LegacyCameraConfig demoLegacyCamera(const DeviceWord& word, int index)
{
    LegacyCameraConfig config;
    config.model = word.model;
    config.friendlyName = std::string(word.model) + " Legacy@" + std::to_string(index);
    // Unescaped, index 0 gives \\.\vantri-0.
    config.linkName = "\\\\.\\vantri-" + std::to_string(index);
    config.maxWidth = 1280;
    config.maxHeight = 960;
    config.resolutions = {{1280, 960, 0, 0, "1280x960"}, {640, 480, 0, 0, "640x480"}};
    config.framePeriodMs = 40;
    return config;
}

// The indexes of an entry's "0,1,..." list; nothing when one is not an index.
std::optional<std::vector<int>> indexesOf(const std::string& list)
{
    std::vector<int> indexes;
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        char* end = nullptr;
        const long index = std::strtol(item.c_str(), &end, 10);
        // strtol stops at the end of an empty item as well, so emptiness needs its own test. "1x"
        // fails because `end` rests on the x, and a number too large for long comes back as an
        // extreme value that the range test refuses.
        if (item.empty() || *end != '\0' || index < 0 || index > kMaximumIndex)
            return std::nullopt;
        indexes.push_back(static_cast<int>(index));
    }
    // An empty list gives no items at all, so the loop alone would not refuse it.
    if (indexes.empty())
        return std::nullopt;
    return indexes;
}

// Nothing is plugged unless the list is valid and the word is known: "dravo-a:0,2" plugs two
// cameras, "dravo-a:0,9" none.
bool plugEntry(const std::string& entry)
{
    const size_t colon = entry.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string word = entry.substr(0, colon);
    const std::optional<std::vector<int>> indexes = indexesOf(entry.substr(colon + 1));
    if (!indexes)
        return false;
    for (const DeviceWord& known : kLegacyWords) {
        if (word != known.word)
            continue;
        for (int index : *indexes)
            plugLegacyCamera(kDemoLogicDriverTitle, demoLegacyCamera(known, index));
        return true;
    }
    for (const DeviceWord& known : kNewModelWords) {
        if (word != known.word)
            continue;
        for (int index : *indexes)
            plugNewCamera(kDemoTqcamDriverTitle, demoNewCamera(known, index));
        return true;
    }
    return false;
}

}  // namespace

// Counts accepted entries, not cameras: "dravo-a:0,1;other:0" plugs two cameras, logs the second
// entry and returns 1.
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
    // Concurrent callers wait here until the first has finished plugging; later changes to the
    // variable have no effect.
    std::call_once(once, [] {
        const char* setting = std::getenv(kSimulatedCamerasVariable);
        plugCamerasFromSetting(setting ? setting : kDefaultSetting);
    });
}

}  // namespace outside::usb3
