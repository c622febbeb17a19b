#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <platform/Clock.h>
#include <platform/Export.h>

namespace platform {

// Test helper for threads that pass long spans of time in short sleeps: while it lives,
// monotonicMs()/tickCount() read a clock that only sleepMs() moves, each sleep at once and
// without handing the processor on, up to a stop the test sets. A sleep that would pass the
// stop takes the clock to it and waits there until the test moves the stop on or lets the
// clock run freely. Nothing moves before the first runUntil(). Restores the previous clock
// and sleep when destroyed, and lets every waiting sleeper go.
class PLATFORM_EXPORT FastForwardClock {
public:
    explicit FastForwardClock(uint64_t startMs = 0);
    ~FastForwardClock();
    FastForwardClock(const FastForwardClock&) = delete;
    FastForwardClock& operator=(const FastForwardClock&) = delete;

    uint64_t now() const;
    // Lets sleeps move the clock as far as stopMs.
    void runUntil(uint64_t stopMs);
    // Lets sleeps move the clock without a stop.
    void runFreely();
    // Waits at most `limit` of real time until a sleeper waits at the stop: the clock has come
    // as far as it was let (a single thread that sleeps on it has done all it does before).
    // False on time-out.
    bool waitAtStop(std::chrono::milliseconds limit) const;

private:
    struct State;
    // Shared with the installed functions, which a thread may still be running.
    std::shared_ptr<State> state;
    ClockFunction previousClock;
    SleepFunction previousSleep;
};

}  // namespace platform
