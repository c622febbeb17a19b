#pragma once

// The frame of every function the USB2 library exports, in both of its forms: no exception
// leaves the library (out of memory answers -2, any other failure -1), the camera is used
// only while it cannot be deleted, and the calls that create, start, stop or delete the
// camera are refused inside the client's frame callback, where they would wait for the
// thread they run on or delete what the caller still uses.
//
// `Library` offers instance(), lifecycleMutex (recursive), slotMutex, camera() and
// inFrameCallback().

#include <platform/ExportBarrier.h>
#include <platform/Log.h>

#include <mutex>
#include <string>

namespace tqvorere {

inline constexpr int kExportRefused = 0;
inline constexpr int kExportFailed = -1;
inline constexpr int kExportNoMemory = -2;

template <typename Body>
int guardedCall(const char* name, Body&& body) noexcept
{
    return platform::guardedExport(name, kExportFailed, kExportNoMemory, body);
}

template <typename Library>
struct ExportFrame {
    // Runs body(camera) under the slot lock; `without` when no camera is initialised.
    template <typename Body>
    static int withCamera(const char* name, Body&& body, int without) noexcept
    {
        return guardedCall(name, [&] {
            Library& library = Library::instance();
            std::lock_guard<std::mutex> lock(library.slotMutex);
            auto* camera = library.camera();
            return camera ? static_cast<int>(body(*camera)) : without;
        });
    }

    // Runs body(library) under the lifecycle lock; refused (0) inside the frame callback.
    template <typename Body>
    static int lifecycle(const char* name, Body&& body) noexcept
    {
        return guardedCall(name, [&] {
            Library& library = Library::instance();
            if (library.inFrameCallback()) {
                platform::writeLog(std::string(name) + " refused: called from the frame callback");
                return kExportRefused;
            }
            std::lock_guard<std::recursive_mutex> lock(library.lifecycleMutex);
            return static_cast<int>(body(library));
        });
    }
};

}  // namespace tqvorere
