/*
 * Loads the camera drivers, keeps the registry of the cameras they report, and creates and deletes
 * the driver's device objects for them. The constructor loads drivers from the library's folder,
 * the registry folder and PATH; Refresh then asks each for cameras and gives new names an ID.
 * Entries stay in the registry until the enumerator is destroyed, so the pointers that find and
 * FindByName hand out outlive the lock. EntryGuard is the way in for a call that needs a camera
 * ready for use: it finds the entry, locks it and tells whether it has both device and context.
 */
#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include <platform/Registry.h>

#include "DebugLog.h"
#include "Halix2Internal.h"
#include "Library.h"
#include "LibraryPaths.h"
#include "NewModel.h"

namespace vantri {

namespace {

constexpr size_t kRegistryTextBytes = 260;

// Lets folders be compared as plain strings: "/opt/cam/" becomes "/opt/cam". A lone "/" is kept,
// since removing it would leave an empty path.
std::string withoutTrailingSlash(std::string folder)
{
    if (folder.size() >= 2 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The registry folder of "Path", or empty after the log line of the failure.
std::string registryDriverFolder()
{
    platform::RegistryKey key;
    platform::RegistryResult result = key.open(platform::RegistryRoot::LocalMachine, kHalix2Key);
    if (result != platform::RegistryResult::Ok) {
        TQ_LOG(kLogApi, kLogWarn, "RegOpenKeyEx(SOFTWARE\\KORRIN\\HALIX2) failed, LastError:%d\r\n", static_cast<int>(result));
        return {};
    }
    std::string folder;
    result = key.readString("Path", folder, kRegistryTextBytes);
    if (result != platform::RegistryResult::Ok) {
        TQ_LOG(kLogApi, kLogWarn, "RegQueryValueEx(Path) failed, LastError:%d\r\n", static_cast<int>(result));
        return {};
    }
    return withoutTrailingSlash(folder);
}

std::string friendlyNameOf(const TqcamDeviceInfo& info)
{
    return std::string(info.friendlyName, strnlen(info.friendlyName, sizeof info.friendlyName));
}

}  // namespace

// Driver order decides who owns a camera: Refresh gives a name to the first driver that reports
// it, so the library's folder comes before the registry folder and PATH.
Enumerator::Enumerator()
{
    const std::string library = libraryFolder();
    TQ_LOG(kLogApi, kLogInit | kLogInfo, "Handle:0x%08" PRIXPTR ", Path:%s\r\n",
           reinterpret_cast<uintptr_t>(this), library.c_str());
    scanFolder(library, true);
    const std::string registry = registryDriverFolder();
    if (!registry.empty() && registry != library)
        scanFolder(registry, false);
    const char* path = std::getenv("PATH");
    // Skips the folders scanned above, so their drivers are not loaded twice. An unset PATH counts
    // as empty.
    for (const std::string& folder : platform::splitSearchPath(path ? path : "", ':'))
        if (folder != library && folder != registry)
            scanFolder(folder, false);
    // ID 0 is an entry without a reported camera. Name searches pass over it, but find(0) returns
    // it.
    cameras[0] = std::make_unique<CameraEntry>();
}

Enumerator::~Enumerator()
{
    for (auto& [id, entry] : cameras) {
        if (!entry->device)
            continue;
        TQ_LOG(kLogApi, kLogInit | kLogInfo, "Enumerator::~Enumerator: delete CamObj ptr:0x%08" PRIXPTR "\r\n",
               reinterpret_cast<uintptr_t>(entry->device));
        // Streaming and recording end first: the grab thread waits on the context.
        stopCamera(*entry);
        closeRecording(*entry);
        entry->device->ops->stop(entry->device);
        entry->device->ops->close(entry->device);
        // The device must be gone before its driver is unloaded, because this call runs the
        // driver's code.
        entry->driver->deleteDeviceObj(entry->device);
        entry->device = nullptr;
        entry->context.reset();
    }
    // Entries point at their driver without owning it, so they go before the drivers.
    cameras.clear();
    drivers.clear();
}

void Enumerator::scanFolder(const std::string& folder, bool atFront)
{
    for (const std::string& name : filesEndingIn(folder, kTqcamDriverSuffix))
        loadDriver(joinPath(folder, name), atFront);
}

// A driver joins the list only when it loads and has all three entry points; otherwise its module
// object is dropped on return.
void Enumerator::loadDriver(const std::string& path, bool atFront)
{
    auto driver = std::make_unique<DriverModule>();
    if (!driver->module.load(path)) {
        TQ_LOG(kLogApi, kLogError, "Load %s failed, LastError:%s\r\n", path.c_str(), driver->module.errorText().c_str());
        return;
    }
    driver->path = path;
    driver->enumDevice = driver->module.function<EnumDeviceFunction>("EnumDevice");
    driver->createDeviceObj = driver->module.function<CreateDeviceObjFunction>("CreateDeviceObj");
    driver->deleteDeviceObj = driver->module.function<DeleteDeviceObjFunction>("DeleteDeviceObj");
    if (!driver->enumDevice || !driver->createDeviceObj || !driver->deleteDeviceObj) {
        TQ_LOG(kLogApi, kLogError, "%s function lost\r\n", path.c_str());
        return;
    }
    TQ_LOG(kLogApi, kLogInit, "Load %s OK\r\n", path.c_str());
    // Inserting at the front reverses the load order: files a and b loaded this way end up as b,
    // a.
    drivers.insert(atFront ? drivers.begin() : drivers.end(), std::move(driver));
}

// Marks every entry absent and then sets present again for each name a driver reports, so an
// unplugged camera keeps its ID. The lock is held while the drivers are asked. The result is the
// next ID to be given, not the number of cameras found.
int Enumerator::Refresh()
{
    std::vector<TqcamDeviceInfo> records(kTqcamEnumCapacity);
    std::lock_guard<std::mutex> guard(mutex);
    for (auto& [id, entry] : cameras)
        entry->present = false;
    for (const auto& driver : drivers) {
        // Cleared for each driver, so no record of the previous one shows through.
        std::memset(records.data(), 0, records.size() * sizeof(TqcamDeviceInfo));
        int count = driver->enumDevice(records.data(), kTqcamEnumCapacity);
        if (count < 0 || count > kTqcamEnumCapacity) {
            TQ_LOG(kLogApi, kLogWarn, "%s lists %d cameras, at most %d are taken\r\n", driver->path.c_str(), count,
                   kTqcamEnumCapacity);
            count = std::clamp(count, 0, kTqcamEnumCapacity);
        }
        for (int i = 0; i < count; ++i) {
            TqcamDeviceInfo& record = records[static_cast<size_t>(i)];
            // Drivers may leave their texts unterminated.
            record.friendlyName[sizeof record.friendlyName - 1] = '\0';
            const std::string name = friendlyNameOf(record);
            CameraEntry* known = nullptr;
            // The friendly name is the identity: a camera plugged in again gets its old entry and
            // ID, and a name that a second driver also reports adds no entry.
            for (auto& [id, entry] : cameras)
                if (id != 0 && friendlyNameOf(entry->info) == name) {
                    known = entry.get();
                    break;
                }
            if (known) {
                known->present = true;
                // A camera plugged in again may have a new creation text.
                if (!known->device)
                    known->info = record;
                TQ_LOG(kLogApi, kLogInit | kLogInfo, "Found %s by %s, exist in list, ID:%d\r\n", name.c_str(),
                       driver->path.c_str(), known->id);
                continue;
            }
            auto entry = std::make_unique<CameraEntry>();
            entry->id = nextId++;
            entry->present = true;
            entry->info = record;
            entry->driver = driver.get();
            TQ_LOG(kLogApi, kLogInit | kLogInfo, "Found %s by %s, added to list, ID:%d\r\n", name.c_str(),
                   driver->path.c_str(), entry->id);
            // The key is read before the pointer moves, since std::move is only a cast and the
            // move happens in the assignment.
            cameras[entry->id] = std::move(entry);
        }
    }
    return nextId;
}

CameraEntry* Enumerator::find(int id)
{
    std::lock_guard<std::mutex> guard(mutex);
    const auto found = id < 0 ? cameras.end() : cameras.find(id);
    return found == cameras.end() ? nullptr : found->second.get();
}

CameraEntry* Enumerator::FindByName(const std::string& friendlyName)
{
    std::lock_guard<std::mutex> guard(mutex);
    for (auto& [id, entry] : cameras)
        if (id != 0 && friendlyNameOf(entry->info) == friendlyName)
            return entry.get();
    return nullptr;
}

// A snapshot in ID order that includes the entry of ID 0.
std::vector<CameraEntry*> Enumerator::entries()
{
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<CameraEntry*> list;
    for (auto& [id, entry] : cameras)
        list.push_back(entry.get());
    return list;
}

// Gives 1 with a new device, -1100 for an unknown name, -1102 when the device exists already, 0
// when the driver makes none and -28 at the limit. *out is set in all cases but -1100. The context
// is not made here, so EntryGuard is not ready until the entry has one.
int Enumerator::CreateDevice(const std::string& friendlyName, CameraEntry** out)
{
    CameraEntry* entry = FindByName(friendlyName);
    if (!entry || !entry->driver)
        return -1100;
    *out = entry;
    if (entry->device)
        return -1102;
    const std::string creationText(entry->info.creationText, strnlen(entry->info.creationText, sizeof entry->info.creationText));
    TqcamDevice* device = entry->driver->createDeviceObj(creationText.c_str());
    if (!device)
        return 0;
    // The default stands when the driver does not fill in a limit, as the call's result is not
    // looked at. The device itself is asked, so it has to exist before the check.
    int limit = kTqcamDefaultDeviceLimit;
    device->ops->getParam(device, tqcam::kDeviceLimit, &limit, nullptr);
    // Taken only now because FindByName locks the same non-recursive mutex. Test and increment
    // share the lock, so two threads cannot both take the last place: with a limit of 2 and two
    // devices open, the new one is deleted again.
    std::lock_guard<std::mutex> guard(mutex);
    if (deviceCount >= limit) {
        entry->driver->deleteDeviceObj(device);
        TQ_LOG(kLogApi, kLogError, "Count limited, max:%d\r\n", limit);
        return -28;
    }
    ++deviceCount;
    entry->device = device;
    TQ_LOG(kLogApi, kLogInit, "CreateDevice, CamObj Ptr:0x%08" PRIXPTR "\r\n", reinterpret_cast<uintptr_t>(device));
    return 1;
}

// Deletes just the device object: stopping, closing and the context are left to the caller. The
// entry stays listed and can be given a new device.
int Enumerator::DeleteDevice(int id)
{
    CameraEntry* entry = find(id);
    if (!entry)
        return -1100;
    if (!entry->device)
        return -1103;
    TQ_LOG(kLogApi, kLogInit, "DeleteDevice, CamObj Ptr:0x%08" PRIXPTR "\r\n", reinterpret_cast<uintptr_t>(entry->device));
    entry->driver->deleteDeviceObj(entry->device);
    entry->device = nullptr;
    std::lock_guard<std::mutex> guard(mutex);
    --deviceCount;
    return 1;
}

CameraEntry* findEntry(int id)
{
    CameraEntry* entry = runtime().enumerator.find(id);
    if (!entry)
        TQ_LOG(kLogApi, kLogError, "No device info for camera ID:%d\r\n", id);
    return entry;
}

// An unknown ID leaves the guard without entry or lock. Otherwise the entry's lock is held as long
// as the guard lives, even when ready is false.
EntryGuard::EntryGuard(int id) : held(findEntry(id))
{
    if (!held)
        return;
    lock = std::unique_lock<platform::CriticalSection>(held->lock);
    // Tested under the entry's lock, so a call that waited here sees what the previous holder
    // left.
    ready = held->device && held->context;
    if (!ready)
        TQ_LOG(kLogApi, kLogError, "Device info fault(may be not created or deleted) for camera ID:%d\r\n", id);
}

}  // namespace vantri
