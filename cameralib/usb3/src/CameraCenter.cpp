#include "CameraCenter.h"

#include <cinttypes>
#include <vector>

#include "DebugLog.h"
#include "TQVORERE.h"

namespace vantri {

CCameraCenter::CCameraCenter() = default;

CCameraCenter::~CCameraCenter() = default;

CTQVORERE* CCameraCenter::FindByName(const std::string& name, int* id)
{
    std::lock_guard<std::mutex> guard(mutex);
    for (const auto& [cameraId, camera] : entries) {
        if (camera && camera->friendlyName() == name) {
            if (id)
                *id = cameraId;
            return camera.get();
        }
    }
    return nullptr;
}

CTQVORERE* CCameraCenter::Add(const std::string& name, int* id)
{
    TQ_LOG(kLogSpi, kLogProc, "CCameraCenter::Add: %s\r\n", name.c_str());
    int openId = 0;
    if (FindByName(name, &openId)) {
        if (id)
            *id = openId;
        TQ_LOG(kLogSpi, kLogProc, "Camera(%s) is opened, CamID:%d\r\n", name.c_str(), openId);
        return nullptr;
    }
    auto camera = std::make_unique<CTQVORERE>(name);
    CTQVORERE* added = camera.get();
    int newId = 0;
    {
        std::lock_guard<std::mutex> guard(mutex);
        newId = ++lastId;
        entries[newId] = std::move(camera);
    }
    if (id)
        *id = newId;
    TQ_LOG(kLogSpi, kLogProc, "Add new camera with ID:%d(0x%08" PRIXPTR ")\r\n", newId, reinterpret_cast<uintptr_t>(added));
    return added;
}

CTQVORERE* CCameraCenter::GetCamera(int id)
{
    {
        std::lock_guard<std::mutex> guard(mutex);
        const auto found = entries.find(id);
        if (found != entries.end() && found->second)
            return found->second.get();
    }
    TQ_LOG(kLogApi, kLogWarn, "CCameraCenter::GetCamera: CamID:%d is invalid\r\n", id);
    return nullptr;
}

int CCameraCenter::Delete(int id)
{
    std::unique_ptr<CTQVORERE> destroyed;
    {
        std::lock_guard<std::mutex> guard(mutex);
        const auto found = entries.find(id);
        CTQVORERE* camera = found != entries.end() ? found->second.get() : nullptr;
        TQ_LOG(kLogApi, kLogProc, "CCameraCenter::Delete: CamID:%d(0x%08" PRIXPTR ")\r\n", id,
               reinterpret_cast<uintptr_t>(camera));
        if (!camera)
            return 0;
        if (--camera->openCount < 1) {
            TQ_LOG(kLogApi, kLogInfo, "Delete CamID:%d(0x%08" PRIXPTR ")\r\n", id, reinterpret_cast<uintptr_t>(camera));
            destroyed = std::move(found->second);
        } else {
            TQ_LOG(kLogApi, kLogInfo, "CamID:%d(0x%08" PRIXPTR ") is in used by another one\r\n", id,
                   reinterpret_cast<uintptr_t>(camera));
        }
    }
    // Destroyed outside the registry's lock: it stops the camera's threads.
    destroyed.reset();
    return 1;
}

void CCameraCenter::DeleteAll()
{
    TQ_LOG(kLogApi, kLogProc, "CCameraCenter::DeleteAll\r\n");
    std::vector<std::pair<int, std::unique_ptr<CTQVORERE>>> destroyed;
    {
        std::lock_guard<std::mutex> guard(mutex);
        for (auto& [id, camera] : entries)
            if (camera)
                destroyed.emplace_back(id, std::move(camera));
    }
    for (auto& [id, camera] : destroyed) {
        TQ_LOG(kLogApi, kLogInfo, "Delete CamID:%d(0x%08" PRIXPTR ")\r\n", id, reinterpret_cast<uintptr_t>(camera.get()));
        camera.reset();
    }
}

}  // namespace vantri
