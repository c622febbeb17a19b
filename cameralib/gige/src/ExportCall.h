#pragma once

// The frame of every exported function: no exception leaves the library. A failure inside
// answers the function's failure value (YR_ERR_FAILED for the functions that return a
// status) and leaves one log line naming the function.

#include <utility>

#include <platform/ExportBarrier.h>

namespace yrgige {

template <typename Result, typename Body>
Result exportCall(const char* name, Result failed, Body&& body) noexcept
{
    return platform::guardedExport(name, failed, std::forward<Body>(body));
}

template <typename Body>
void exportCall(const char* name, Body&& body) noexcept
{
    platform::guardedExport(name, 0, [&] {
        body();
        return 0;
    });
}

}  // namespace yrgige
