/*
 * Finds the cameras that logic drivers report and turns a friendly name into an opened wrapper.
 * Rescan empties the list and fills it from the system folder and then the library's folder; the
 * name lookups read that list, and CreateCamera builds on them. The list and the loaded drivers
 * share one mutex, which the public methods take and the private ones expect to be held. Drivers
 * stay loaded between scans until unloadDrivers, so a rescan only asks them again.
 */
#include "CameraManager.h"

#include <algorithm>
#include <cstring>

#include <platform/MessageBox.h>

#include "DebugLog.h"
#include "LibraryPaths.h"
#include "TQCamera.h"

namespace vantri {

namespace {

constexpr size_t kTextSize = 64;
constexpr const char* kDefaultVendor = "Vendor";
constexpr const char* kDefaultName = "Based Camera";

// Stops at the field's end when there is no terminator, so a full 64-byte field gives 64
// characters.
std::string textOf(const char (&field)[kTextSize])
{
    return std::string(field, strnlen(field, kTextSize));
}

// Copies at most 63 bytes into the zeroed field, so the last byte stays a terminator and longer
// text is cut.
void setText(char (&field)[kTextSize], const std::string& text)
{
    std::memset(field, 0, kTextSize);
    std::memcpy(field, text.data(), std::min(text.size(), kTextSize - 1));
}

// Drivers may leave their texts unterminated; the list keeps them terminated.
void terminateTexts(HalixDeviceInfo& record)
{
    for (char* text : {record.vendor, record.driverText, record.model, record.friendlyName, record.driverFile,
                       record.linkName, record.driverText2, record.driverText3, record.driverText4})
        text[kTextSize - 1] = '\0';
}

// True for an empty name and for " #" with at most one character behind it: " #1" is replaced, "
// #12" is kept.
bool needsDefaultName(const std::string& name)
{
    return name.empty() || (name.size() < 4 && name.compare(0, 2, " #") == 0);
}

}  // namespace

// The system folder goes first, so its camera wins when both folders offer the same friendly name.
// When both are the same folder it is scanned once.
int CCameraManager::Rescan()
{
    std::lock_guard<std::mutex> guard(mutex);
    entries.clear();
    GetCameraFromDir(systemFolder());
    const std::string folder = libraryFolder();
    if (!folder.empty() && folder != systemFolder())
        GetCameraFromDir(folder);
    return entries.empty() ? 0 : 1;
}

void CCameraManager::GetCameraFromDir(const std::string& folder)
{
    TQ_LOG(kLogApi, kLogInfo | kLogProc, "CCameraManager::GetCameraFromDir: %s\r\n", folder.c_str());
    for (const std::string& fileName : filesEndingIn(folder, kLogicDriverSuffix)) {
        const std::string path = joinPath(folder, fileName);
        // Creates an unloaded module on first sight of the path. A failed load leaves it in the
        // map, so the next scan tries again.
        platform::Module& driver = drivers[path];
        if (!driver.isLoaded()) {
            driver.load(path);
            TQ_LOG(kLogApi, kLogInfo, "Load(%s), handle:%s\r\n", path.c_str(), driver.isLoaded() ? "loaded" : "none");
        }
        if (!driver.isLoaded()) {
            TQ_LOG(kLogApi, kLogError, "Load %s failed, LastError:%s\r\n", path.c_str(), driver.errorText().c_str());
            continue;
        }
        auto getList = driver.function<GetLogicCameraListFunction>("GetLogicCameraList");
        if (!getList) {
            TQ_LOG(kLogApi, kLogError, "No 'GetXXXX' interface found!\r\n");
            continue;
        }
        TQ_LOG(kLogApi, kLogInfo, "Found 'GetXXXX' interface\r\n");
        // The zeroed records make fields the driver leaves alone read as empty, which the defaults
        // below rely on. With count at 0, a driver that answers 1 without setting it lists
        // nothing.
        std::vector<HalixDeviceInfo> records(kLogicCameraListSize);
        std::memset(records.data(), 0, records.size() * sizeof(HalixDeviceInfo));
        int count = 0;
        if (getList(records.data(), &count) != 1)
            continue;
        if (count < 0 || count > kLogicCameraListSize) {
            TQ_LOG(kLogApi, kLogWarn, "%s lists %d cameras, at most %d are taken\r\n", path.c_str(), count,
                   kLogicCameraListSize);
            count = std::clamp(count, 0, kLogicCameraListSize);
        }
        const std::string title = fileName.substr(0, fileName.size() - std::strlen(kLogicDriverSuffix));
        // The size test caps the whole list across all drivers, while count limits only this
        // driver's share.
        for (int position = 0; position < count && entries.size() < kLogicCameraListSize; ++position) {
            HalixDeviceInfo record = records[static_cast<size_t>(position)];
            terminateTexts(record);
            if (record.vendor[0] == '\0')
                setText(record.vendor, kDefaultVendor);
            if (record.model[0] == '\0')
                setText(record.model, kDefaultName);
            // The number is the list size plus the record's position: on an empty list the first
            // nameless camera becomes "Based Camera #0", and a second one at position 1, with one
            // entry listed, "#2".
            if (needsDefaultName(textOf(record.friendlyName)))
                setText(record.friendlyName,
                        std::string(kDefaultName) + " #" + std::to_string(entries.size() + static_cast<size_t>(position)));
            const std::string name = textOf(record.friendlyName);
            TQ_LOG(kLogApi, kLogInfo, "Found camera:%s\r\n", name.c_str());
            // Friendly names are the key of every lookup, so a second camera of the same name is
            // dropped and the first keeps its driver and folder.
            if (find(name)) {
                TQ_LOG(kLogApi, kLogInfo, "%s is exist in list\r\n", name.c_str());
                continue;
            }
            // Replaces the driver's own text with the file name less its suffix, which
            // DriverTitleByName later hands to CreateCamera.
            setText(record.driverFile, title);
            entries.push_back(Entry{record, folder});
            TQ_LOG(kLogApi, kLogInfo, "%s is added to list\r\n", name.c_str());
        }
    }
}

// The caller must hold the mutex, and the pointer is good only until the list changes.
const CCameraManager::Entry* CCameraManager::find(const std::string& name) const
{
    for (const Entry& entry : entries)
        if (textOf(entry.record.friendlyName) == name)
            return &entry;
    return nullptr;
}

std::vector<HalixDeviceInfo> CCameraManager::listed()
{
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<HalixDeviceInfo> records;
    for (const Entry& entry : entries)
        records.push_back(entry.record);
    return records;
}

bool CCameraManager::NameExists(const std::string& name)
{
    std::lock_guard<std::mutex> guard(mutex);
    return find(name) != nullptr;
}

// Leaves title untouched when the name is not listed; the folder and link name lookups do the same
// with theirs.
bool CCameraManager::DriverTitleByName(const std::string& name, std::string& title)
{
    std::lock_guard<std::mutex> guard(mutex);
    const Entry* entry = find(name);
    if (entry)
        title = textOf(entry->record.driverFile);
    return entry != nullptr;
}

bool CCameraManager::FolderByName(const std::string& name, std::string& folder)
{
    std::lock_guard<std::mutex> guard(mutex);
    const Entry* entry = find(name);
    if (entry)
        folder = entry->folder;
    return entry != nullptr;
}

bool CCameraManager::LinkNameByName(const std::string& name, std::string& linkName)
{
    std::lock_guard<std::mutex> guard(mutex);
    const Entry* entry = find(name);
    if (entry)
        linkName = textOf(entry->record.linkName);
    return entry != nullptr;
}

int CCameraManager::CreateCamera(const std::string& name, std::unique_ptr<CTQCamera>& camera)
{
    if (name.empty() || name.size() > kTextSize) {
        TQ_LOG(kLogApi, kLogError, "Name:%s is invalid", name.c_str());
        return -4;
    }
    if (!NameExists(name)) {
        TQ_LOG(kLogApi, kLogError, "Name:%s is not exist in list", name.c_str());
        return -4;
    }
    std::string title;
    std::string folder;
    // Each lookup locks separately, so a Rescan on another thread can drop the camera after
    // NameExists found it; this branch catches that.
    if (!DriverTitleByName(name, title) || !FolderByName(name, folder)) {
        platform::messageBox("File " + title + ".tqcam lost! Program cannot run!", "Error!");
        return 0;
    }
    auto wrapper = std::make_unique<CTQCamera>();
    const int result = wrapper->CreateLogicDevice(folder, title, name);
    // The caller's pointer changes only on success; otherwise the wrapper is destroyed on return.
    if (result == 1)
        camera = std::move(wrapper);
    return result;
}

void CCameraManager::unloadDrivers()
{
    std::lock_guard<std::mutex> guard(mutex);
    entries.clear();
    drivers.clear();
}

}  // namespace vantri
