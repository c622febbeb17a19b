#pragma once

#include <cstdint>
#include <functional>

#include <platform/Event.h>
#include <platform/Export.h>

namespace platform {

// Monotonic milliseconds since an arbitrary start.
PLATFORM_EXPORT uint64_t monotonicMs();
// The same clock cut to 32 bits, as GetTickCount gives it: compare with uint32_t
// subtraction, which stays right across the wrap.
PLATFORM_EXPORT uint32_t tickCount();
// Sleeps the calling thread; 0 yields.
PLATFORM_EXPORT void sleepMs(uint32_t ms);

// Replacements for tests whose callers' timing matters. An empty function restores the
// real clock or sleep. Each setter returns the function it replaced.
using ClockFunction = std::function<uint64_t()>;
using SleepFunction = std::function<void(uint32_t)>;
PLATFORM_EXPORT ClockFunction setClockFunction(ClockFunction clock);
PLATFORM_EXPORT SleepFunction setSleepFunction(SleepFunction sleep);

// Waits for the event at most timeoutMs as measured by this clock: with the real clock a
// plain Event::wait; while a test has replaced the sleep (ManualClock), the replaced sleep
// passes the time and the event is then waited for at most 1 ms of real time. For periodic
// threads that must also end at once when their owner sets the event.
PLATFORM_EXPORT WaitResult waitEventOnClock(Event& event, uint32_t timeoutMs);

}  // namespace platform
