#pragma once

// The frame of every exported function: no exception leaves the library. Running out of
// memory answers HALIX_NO_MEMORY, any other failure HALIX_ERROR (functions that return a
// pointer answer null); each failure leaves one log line naming the export.

#include <type_traits>

#include <platform/ExportBarrier.h>
#include <vantri/HalixTypes.h>

namespace vantri {

template <typename Result, typename Body>
Result guardedExport(const char* name, Body&& body) noexcept
{
    if constexpr (std::is_pointer_v<Result>)
        return platform::guardedExport<Result>(name, nullptr, static_cast<Body&&>(body));
    else
        return platform::guardedExport<Result>(name, HALIX_ERROR, HALIX_NO_MEMORY, static_cast<Body&&>(body));
}

}  // namespace vantri
