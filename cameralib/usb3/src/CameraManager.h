#pragma once

// CCameraManager: the legacy driver list. Scans the ".tqcam" logic drivers of the system
// folder and of the library's folder for their cameras, and creates the wrapper of a
// listed camera by its friendly name.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <platform/Module.h>
#include <vantri/HalixTypes.h>
#include <vantri/LogicDriver.h>

namespace vantri {

class CTQCamera;

class CCameraManager {
public:
    CCameraManager() = default;
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    // Rebuilds the list; 1 when it holds a camera, else 0.
    int Rescan();
    // The listed records (at most 72).
    std::vector<HalixDeviceInfo> listed();
    // Whether a listed camera has exactly this friendly name.
    bool NameExists(const std::string& name);
    bool DriverTitleByName(const std::string& name, std::string& title);
    bool FolderByName(const std::string& name, std::string& folder);
    bool LinkNameByName(const std::string& name, std::string& linkName);
    // 1 with a wrapper whose driver is loaded and whose logic device exists, else a
    // negative result (or 0 when the camera's driver cannot be named).
    int CreateCamera(const std::string& name, std::unique_ptr<CTQCamera>& camera);
    // Unloads the drivers (at library unload).
    void unloadDrivers();

private:
    struct Entry {
        HalixDeviceInfo record;
        std::string folder;
    };

    void GetCameraFromDir(const std::string& folder);
    const Entry* find(const std::string& name) const;

    std::mutex mutex;  // guards entries, drivers
    std::vector<Entry> entries;
    std::map<std::string, platform::Module> drivers;  // by full path; unloaded when a load failed
};

}  // namespace vantri
