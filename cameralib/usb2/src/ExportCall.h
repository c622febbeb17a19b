#pragma once

#include "Library.h"

#include <platform/ExportBarrier.h>
#include <platform/Log.h>

#include <mutex>
#include <string>

namespace tqvorere {

// The frame of every exported function: no exception leaves the library (out of memory
// gives CAMERA_NO_MEMORY, any other failure CAMERA_FAILED), and the camera is used only
// while it cannot be deleted.

template <typename Body>
int guardedCall(const char* name, Body&& body) noexcept
{
    return platform::guardedExport(name, int(CAMERA_FAILED), int(CAMERA_NO_MEMORY), body);
}

// Runs body(camera) under the slot lock; `without` when no camera is initialised.
template <typename Body>
auto withCamera(const char* name, Body&& body, int without = CAMERA_REFUSED) noexcept
{
    return guardedCall(name, [&] {
        Library& library = Library::instance();
        std::lock_guard<std::mutex> lock(library.slotMutex);
        CommUsb* camera = library.camera();
        return camera ? static_cast<int>(body(*camera)) : without;
    });
}

// Runs body(library) under the lifecycle lock. Refused on the callback thread: such a call
// would wait for the thread it runs on.
template <typename Body>
int lifecycleCall(const char* name, Body&& body) noexcept
{
    return guardedCall(name, [&] {
        Library& library = Library::instance();
        if (library.onCallbackThread()) {
            platform::writeLog(std::string(name) + " refused: called from the frame callback");
            return int(CAMERA_REFUSED);
        }
        std::lock_guard<std::recursive_mutex> lock(library.lifecycleMutex);
        return static_cast<int>(body(library));
    });
}

}  // namespace tqvorere
