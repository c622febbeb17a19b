#pragma once

#include "Library.h"

#include <platform/Log.h>

#include <exception>
#include <mutex>
#include <new>
#include <string>

namespace tqvorere {

// The frame of every exported function: no exception leaves the library (out of memory
// gives CAMERA_NO_MEMORY, any other failure CAMERA_FAILED, or `failed` for results that are
// no code), and the camera is used only while it cannot be deleted.

template <typename Result, typename Body>
Result guardedCall(const char* name, Result failed, Result outOfMemory, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        platform::writeLog(std::string(name) + ": out of memory");
        return outOfMemory;
    } catch (const std::exception& error) {
        platform::writeLog(std::string(name) + ": " + error.what());
    } catch (...) {
        platform::writeLog(std::string(name) + ": failed");
    }
    return failed;
}

template <typename Body>
int guardedCall(const char* name, Body&& body) noexcept
{
    return guardedCall(name, int(CAMERA_FAILED), int(CAMERA_NO_MEMORY), body);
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
