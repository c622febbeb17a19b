#pragma once

#include <functional>
#include <string>

#include <platform/Export.h>

namespace platform {

// The layer's log and the libraries' debug output (OutputDebugString): one line per call,
// to stderr unless a sink is set. Safe from any thread.
PLATFORM_EXPORT void writeLog(const std::string& line);

// Replaces the sink; an empty function restores stderr. Returns the sink replaced.
using LogSink = std::function<void(const std::string& line)>;
PLATFORM_EXPORT LogSink setLogSink(LogSink sink);

}  // namespace platform
