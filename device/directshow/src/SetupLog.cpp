/*
 * Formats a message onto standard output and flushes it, so buffering cannot delay it.
 */
#include "SetupLog.h"

#include <cstdarg>
#include <cstdio>

namespace CameraDevice {

void printSetup(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

}  // namespace CameraDevice
