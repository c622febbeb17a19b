/*
 * Hands formatted log lines to a single process-wide callback, held in an atomic so that it can be
 * replaced while other threads log, and keeps each Observer's log flags as bits of one byte.
 */
#include "log_p.h"

#include <zel/log.h>

#include <atomic>
#include <cstdarg>
#include <cwchar>

namespace {

std::atomic<ZelLogFunction> logFunction{nullptr};

constexpr int kLineLength = 1024;

} // namespace

extern "C" void SetZelLogFun(ZelLogFunction function)
{
    logFunction.store(function);
}

namespace zel {

void logLine(const wchar_t* format, ...)
{
    // Loaded once, so that a concurrent reset to null cannot fall between the test and the call.
    const ZelLogFunction function = logFunction.load();
    if (!function)
        return;
    // One buffer per thread, so that lines formatted at once on two threads never mix.
    thread_local wchar_t line[kLineLength];
    va_list arguments;
    va_start(arguments, format);
    // The result is negative on a conversion error or when the line needs more than 1023
    // characters; the terminator keeps the callback's reading within the buffer.
    if (std::vswprintf(line, kLineLength, format, arguments) < 0)
        line[kLineLength - 1] = L'\0';
    va_end(arguments);
    // The thread's next line overwrites this buffer, so a callback must copy what it keeps.
    function(line);
}

Observer::Observer() : flags(0xFF) {}

Observer::Observer(const Observer& other) = default;

Observer& Observer::operator=(const Observer& other) = default;

Observer::~Observer() = default;

void Observer::logger(const wchar_t*) {}

void Observer::setLogFlag(LogFlag flag, bool on)
{
    if (on)
        flags = static_cast<unsigned char>(flags | flag);
    else
        flags = static_cast<unsigned char>(flags & ~flag);
}

void Observer::setLogFlags(unsigned char newFlags)
{
    flags = newFlags;
}

unsigned char Observer::logFlags() const
{
    return flags;
}

} // namespace zel
