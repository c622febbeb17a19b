#pragma once

// The frame of every export: no exception leaves the library (a failure answers the
// export's error value and leaves a log line), and the camera table is in use for the
// call's length. qCamInit and qCamUninit use the table alone: they wait for the calls in
// progress on other threads (a stop, a frame hand-out) before they release a record, and no
// call starts while they run. The library's own threads never enter this frame, so a close
// that waits for them cannot wait for itself.

#include <mutex>
#include <shared_mutex>

#include <platform/ExportBarrier.h>

namespace qcam {

std::shared_mutex& tableUse();

template <typename Result, typename Body>
Result exportCall(const char* name, Result failed, Body&& body) noexcept
{
    return platform::guardedExport(name, failed, [&]() -> Result {
        std::shared_lock<std::shared_mutex> use(tableUse());
        return body();
    });
}

template <typename Body>
void exportCall(const char* name, Body&& body) noexcept
{
    exportCall(name, 0, [&] {
        body();
        return 0;
    });
}

template <typename Body>
void exclusiveExportCall(const char* name, Body&& body) noexcept
{
    platform::guardedExport(name, 0, [&] {
        std::unique_lock<std::shared_mutex> alone(tableUse());
        body();
        return 0;
    });
}

}  // namespace qcam
