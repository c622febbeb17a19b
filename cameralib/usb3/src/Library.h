#pragma once

// The library's global services, built when the library is loaded and torn down when it is
// unloaded, in this order: debug log, camera-ID registry, new-model enumerator, legacy
// driver list (which loads the drivers), base name and image-processing registry.

#include <atomic>
#include <string>

#include "CameraCenter.h"
#include "CameraManager.h"
#include "ImgpLoader.h"
#include "NewModel.h"

namespace vantri {

struct Runtime {
    Runtime();
    ~Runtime();

    CCameraCenter cameraCenter;
    Enumerator enumerator;
    CCameraManager cameraManager;
    std::string baseName;
    ImgpRegistry imgpRegistry;
};

Runtime& runtime();

// The driver-model mode the exported Camera* functions dispatch by: 0 before a device list
// found cameras, 1 legacy model, 2 new model.
int driverModelMode();

// The library's own ini file: "<library folder>/<base name>.ini" (the system folder when the
// library's folder is unknown).
std::string libraryIniPath();

}  // namespace vantri
