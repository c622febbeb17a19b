#pragma once

#include <platform/Log.h>

#include <exception>
#include <new>
#include <string>

namespace platform {

// A failure's log line; when even the line cannot be made (no memory), nothing is written.
inline void logExportFailure(const char* name, const char* what) noexcept
{
    try {
        writeLog(std::string(name) + ": " + what);
    } catch (...) {
    }
}

// The frame of a function a camera library exports to C clients: no exception leaves the
// library. Running out of memory answers `outOfMemory`, any other failure `failed`; each
// failure leaves one log line naming the export.
template <typename Result, typename Body>
Result guardedExport(const char* name, Result failed, Result outOfMemory, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        logExportFailure(name, "out of memory");
        return outOfMemory;
    } catch (const std::exception& error) {
        logExportFailure(name, error.what());
    } catch (...) {
        logExportFailure(name, "failed");
    }
    return failed;
}

// For libraries whose status codes have no out-of-memory value.
template <typename Result, typename Body>
Result guardedExport(const char* name, Result failed, Body&& body) noexcept
{
    return guardedExport(name, failed, failed, static_cast<Body&&>(body));
}

}  // namespace platform
