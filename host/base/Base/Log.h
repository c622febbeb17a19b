#pragma once

#include <QString>
#include <functional>

#include "BaseExport.h"

// Host log. Thread-safe; the text is written as it stands (never used as a format).
// Lines go to standard error and are appended to "Log/Ovik.log" under the state root.
BASE_EXPORT void YrBaseLog(int level, const QString& text);
BASE_EXPORT void YrBaseLog(int level, const char* text);
BASE_EXPORT void YrBaseLog(const char* text);

namespace Base {

// Level of lines written through the form without a level.
constexpr int kLogLevelNone = 0;
// Level of the host's own lines: its window, its commands and its plug-in loading.
constexpr int kLogLevelHost = 3;

// Receives every log line as well (tests capture lines with it); called on the logging
// thread with the log lock held, so it must not log itself. An empty function removes it.
using LogObserver = std::function<void(int level, const QString& text)>;
BASE_EXPORT void setLogObserver(LogObserver observer);

// The file the log lines are appended to.
BASE_EXPORT QString logFilePath();

}  // namespace Base
