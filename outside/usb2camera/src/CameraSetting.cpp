#include <outside/usb2/SimulatedCamera.h>

#include <sstream>

#include <platform/Log.h>

namespace outside::usb2 {

namespace {

constexpr int kMaxDeviceIndex = 7;

bool parseIndex(const std::string& text, int& index)
{
    if (text.size() != 1 || text[0] < '0' || text[0] > '0' + kMaxDeviceIndex) return false;
    index = text[0] - '0';
    return true;
}

void skip(const std::string& entry, const char* why)
{
    platform::writeLog("Simulated USB2 cameras: skipping \"" + entry + "\": " + why);
}

}  // namespace

std::vector<std::unique_ptr<SimulatedCamera>> plugCamerasFromSetting(const std::string& setting)
{
    std::vector<std::unique_ptr<SimulatedCamera>> cameras;
    std::istringstream entries(setting);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        if (entry.empty()) continue;
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos) {
            skip(entry, "expected <device word>:<indexes>");
            continue;
        }
        const ModelFirmware* model = modelByDeviceWord(entry.substr(0, colon));
        if (model == nullptr) {
            skip(entry, "unknown device word");
            continue;
        }
        std::istringstream indexes(entry.substr(colon + 1));
        std::string indexText;
        while (std::getline(indexes, indexText, ',')) {
            int index = 0;
            if (!parseIndex(indexText, index)) {
                skip(entry, "device indexes are 0 to 7");
                continue;
            }
            cameras.push_back(std::make_unique<SimulatedCamera>(*model, index));
            cameras.back()->plug();
        }
    }
    return cameras;
}

}  // namespace outside::usb2
