/*
 * Turns a setting string such as "sorbax:0,1;ombrel:0" into plugged-in simulated cameras, for
 * either camera generation. Both public functions run the same template, giving it their own
 * device-word lookup and highest index. Each call reads the whole string but builds just the
 * cameras its lookup knows, so a setting that mixes generations has to be passed to both. The
 * returned vector owns the cameras.
 */
#include <outside/usb2/SimulatedCamera.h>
#include <outside/usb2/SimulatedCamera2010.h>

#include <sstream>

#include <platform/Log.h>

namespace outside::usb2 {

namespace {

constexpr int kMaxDeviceIndex = 7;
constexpr int kMaxDeviceIndex2010 = tqvorere2010::kDeviceNames - 1;

// Takes exactly one digit, so "10" and an empty text fail whatever the limit, and maxIndex must
// stay below 10. On failure index keeps its value.
bool parseIndex(const std::string& text, int maxIndex, int& index)
{
    if (text.size() != 1 || text[0] < '0' || text[0] > '0' + maxIndex) return false;
    index = text[0] - '0';
    return true;
}

void skip(const std::string& entry, const char* why)
{
    platform::writeLog("Simulated USB2 cameras: skipping \"" + entry + "\": " + why);
}

// Looks in both generations, so that a word one call cannot use is reported only if the other
// cannot use it either.
bool isDeviceWord(const std::string& word)
{
    return modelByDeviceWord(word) != nullptr || model2010ByDeviceWord(word) != nullptr;
}

// Plugs in the cameras of one generation that the setting lists; entries of the other
// generation are left to its own call, anything unreadable is skipped with a log line.
template <typename Camera, typename Model>
std::vector<std::unique_ptr<Camera>> plugListed(const std::string& setting, const Model* (*find)(const std::string&),
                                                int maxIndex, const char* badIndex)
{
    std::vector<std::unique_ptr<Camera>> cameras;
    std::istringstream entries(setting);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        if (entry.empty()) continue;
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos) {
            // An entry without a colon is logged when its word belongs to this generation or to
            // none; a word of the other generation is left for that call to report.
            if (find(entry) != nullptr || !isDeviceWord(entry)) skip(entry, "expected <device word>:<indexes>");
            continue;
        }
        const std::string word = entry.substr(0, colon);
        const Model* model = find(word);
        if (model == nullptr) {
            if (!isDeviceWord(word)) skip(entry, "unknown device word");
            continue;
        }
        std::istringstream indexes(entry.substr(colon + 1));
        std::string indexText;
        while (std::getline(indexes, indexText, ',')) {
            int index = 0;
            // A bad index costs only itself: "sorbax:0,5" plugs in index 0 and logs the entry for
            // the 5.
            if (!parseIndex(indexText, maxIndex, index)) {
                skip(entry, badIndex);
                continue;
            }
            cameras.push_back(std::make_unique<Camera>(*model, index));
            cameras.back()->plug();
        }
    }
    return cameras;
}

}  // namespace

std::vector<std::unique_ptr<SimulatedCamera>> plugCamerasFromSetting(const std::string& setting)
{
    return plugListed<SimulatedCamera, ModelFirmware>(setting, &modelByDeviceWord, kMaxDeviceIndex, "device indexes are 0 to 7");
}

std::vector<std::unique_ptr<SimulatedCamera2010>> plug2010CamerasFromSetting(const std::string& setting)
{
    return plugListed<SimulatedCamera2010, tqvorere2010::CameraModel>(setting, &model2010ByDeviceWord, kMaxDeviceIndex2010,
                                                                      "device indexes are 0 and 1");
}

}  // namespace outside::usb2
