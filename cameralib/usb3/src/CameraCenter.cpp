/*
 * Keeps the open cameras in a map from numeric ID to shared pointer, guarded by a mutex. Add
 * registers a new camera under the next ID, the lookups hand out further shared pointers, and the
 * delete functions empty the entry under the lock, then stop the camera outside it. Emptied
 * entries remain in the map, which is why the lookups test the pointer as well as the key.
 */
#include "CameraCenter.h"

#include <cinttypes>
#include <vector>

#include "DebugLog.h"
#include "TQVORERE.h"

namespace vantri {

namespace {

// Ends the camera's streaming before the registry lets it go, so that its image thread,
// which may hold the camera during a frame callback, is never the one that destroys it.
void release(std::shared_ptr<CTQVORERE> camera)
{
    camera->CameraStop();
}

}  // namespace

CCameraCenter::CCameraCenter() = default;

CCameraCenter::~CCameraCenter() = default;

std::shared_ptr<CTQVORERE> CCameraCenter::FindByName(const std::string& name, int* id)
{
    // std::mutex is not recursive, so a caller must not hold it already; Add calls this function
    // before it takes the lock.
    std::lock_guard<std::mutex> guard(mutex);
    for (const auto& [cameraId, camera] : entries) {
        if (camera && camera->friendlyName() == name) {
            if (id)
                *id = cameraId;
            return camera;
        }
    }
    return nullptr;
}

std::shared_ptr<CTQVORERE> CCameraCenter::Add(const std::string& name, int* id)
{
    TQ_LOG(kLogSpi, kLogProc, "CCameraCenter::Add: %s\r\n", name.c_str());
    int openId = 0;
    if (FindByName(name, &openId)) {
        if (id)
            *id = openId;
        TQ_LOG(kLogSpi, kLogProc, "Camera(%s) is opened, CamID:%d\r\n", name.c_str(), openId);
        return nullptr;
    }
    auto camera = std::make_shared<CTQVORERE>(name);
    // A camera without its monitor thread is dropped before it gets an ID, so no entry refers to
    // it.
    if (!camera->monitoring()) {
        TQ_LOG(kLogSpi, kLogError, "Camera(%s): its monitor thread cannot be started\r\n", name.c_str());
        return nullptr;
    }
    int newId = 0;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Deleting a camera does not lower this counter, so an ID kept from a deleted camera does
        // not come to mean another one.
        newId = ++lastId;
        entries[newId] = camera;
    }
    if (id)
        *id = newId;
    TQ_LOG(kLogSpi, kLogProc, "Add new camera with ID:%d(0x%08" PRIXPTR ")\r\n", newId,
           reinterpret_cast<uintptr_t>(camera.get()));
    return camera;
}

std::shared_ptr<CTQVORERE> CCameraCenter::GetCamera(int id)
{
    {
        std::lock_guard<std::mutex> guard(mutex);
        const auto found = entries.find(id);
        if (found != entries.end() && found->second)
            return found->second;
    }
    TQ_LOG(kLogApi, kLogWarn, "CCameraCenter::GetCamera: CamID:%d is invalid\r\n", id);
    return nullptr;
}

int CCameraCenter::Delete(int id)
{
    std::shared_ptr<CTQVORERE> deleted;
    {
        std::lock_guard<std::mutex> guard(mutex);
        const auto found = entries.find(id);
        CTQVORERE* camera = found != entries.end() ? found->second.get() : nullptr;
        TQ_LOG(kLogApi, kLogProc, "CCameraCenter::Delete: CamID:%d(0x%08" PRIXPTR ")\r\n", id,
               reinterpret_cast<uintptr_t>(camera));
        if (!camera)
            return 0;
        // The count falls by one per call: from 2 it goes to 1 and the camera stays registered,
        // from 1 to 0 and it is removed. Both cases return 1; an unknown or emptied ID returns 0.
        if (--camera->openCount < 1) {
            TQ_LOG(kLogApi, kLogInfo, "Delete CamID:%d(0x%08" PRIXPTR ")\r\n", id, reinterpret_cast<uintptr_t>(camera));
            deleted = std::move(found->second);
        } else {
            TQ_LOG(kLogApi, kLogInfo, "CamID:%d(0x%08" PRIXPTR ") is in used by another one\r\n", id,
                   reinterpret_cast<uintptr_t>(camera));
        }
    }
    // Outside the registry's lock: the stop waits for the camera's image thread.
    if (deleted)
        release(std::move(deleted));
    return 1;
}

void CCameraCenter::DeleteAll()
{
    TQ_LOG(kLogApi, kLogProc, "CCameraCenter::DeleteAll\r\n");
    std::vector<std::pair<int, std::shared_ptr<CTQVORERE>>> deleted;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Open counts are ignored here: a camera that is still open twice is taken out as well.
        for (auto& [id, camera] : entries)
            if (camera)
                deleted.emplace_back(id, std::move(camera));
    }
    for (auto& [id, camera] : deleted) {
        TQ_LOG(kLogApi, kLogInfo, "Delete CamID:%d(0x%08" PRIXPTR ")\r\n", id, reinterpret_cast<uintptr_t>(camera.get()));
        release(std::move(camera));
    }
}

}  // namespace vantri
