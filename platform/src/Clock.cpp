#include <platform/Clock.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

namespace {

struct ClockState {
    std::mutex mutex;  // guards clock, sleep
    ClockFunction clock;
    SleepFunction sleep;
};

ClockState& clockState()
{
    static ClockState instance;
    return instance;
}

uint64_t steadyMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

uint64_t monotonicMs()
{
    ClockFunction clock;
    {
        std::lock_guard<std::mutex> lock(clockState().mutex);
        clock = clockState().clock;
    }
    return clock ? clock() : steadyMs();
}

uint32_t tickCount()
{
    return static_cast<uint32_t>(monotonicMs());
}

void sleepMs(uint32_t ms)
{
    SleepFunction sleep;
    {
        std::lock_guard<std::mutex> lock(clockState().mutex);
        sleep = clockState().sleep;
    }
    if (sleep)
        sleep(ms);
    else if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ClockFunction setClockFunction(ClockFunction clock)
{
    std::lock_guard<std::mutex> lock(clockState().mutex);
    ClockFunction previous = std::move(clockState().clock);
    clockState().clock = std::move(clock);
    return previous;
}

WaitResult waitEventOnClock(Event& event, uint32_t timeoutMs)
{
    SleepFunction sleep;
    {
        std::lock_guard<std::mutex> lock(clockState().mutex);
        sleep = clockState().sleep;
    }
    if (!sleep || timeoutMs == kInfinite)
        return event.wait(timeoutMs);
    sleep(timeoutMs);
    // A short real wait keeps a periodic thread from spinning while the test's time stands.
    return event.wait(1);
}

SleepFunction setSleepFunction(SleepFunction sleep)
{
    std::lock_guard<std::mutex> lock(clockState().mutex);
    SleepFunction previous = std::move(clockState().sleep);
    clockState().sleep = std::move(sleep);
    return previous;
}

}  // namespace platform
