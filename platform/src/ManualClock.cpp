#include <platform/ManualClock.h>

#include <thread>

namespace platform {

ManualClock::ManualClock(uint64_t startMs) : nowMs(std::make_shared<std::atomic<uint64_t>>(startMs))
{
    std::shared_ptr<std::atomic<uint64_t>> clock = nowMs;
    previousClock = setClockFunction([clock] { return clock->load(); });
    previousSleep = setSleepFunction([clock](uint32_t ms) {
        *clock += ms;
        // Polling loops that sleep must still let other threads run.
        std::this_thread::yield();
    });
}

ManualClock::~ManualClock()
{
    setClockFunction(std::move(previousClock));
    setSleepFunction(std::move(previousSleep));
}

}  // namespace platform
