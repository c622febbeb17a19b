#pragma once

namespace zel {

// Formats one line with the wide printf rules and hands it to the function set with
// SetZelLogFun; dropped when none is set.
void logLine(const wchar_t* format, ...);

} // namespace zel
