#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <platform/Clock.h>
#include <platform/Export.h>

namespace platform {

// Test helper: while it lives, monotonicMs()/tickCount() read a clock that moves only by
// advance() and by sleepMs(), which returns at once after moving the clock by its time.
// Restores the previous clock and sleep when destroyed.
class PLATFORM_EXPORT ManualClock {
public:
    explicit ManualClock(uint64_t startMs = 0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(uint64_t ms) { *nowMs += ms; }
    uint64_t now() const { return *nowMs; }

private:
    // Shared with the installed functions, which a thread may still be running.
    std::shared_ptr<std::atomic<uint64_t>> nowMs;
    ClockFunction previousClock;
    SleepFunction previousSleep;
};

}  // namespace platform
