#include <platform/Clock.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// The real clock and sleep are read with no lock: every packet a capture thread stamps and
// every poll of a waiting thread reads the clock. Only a test's replacement takes the lock.
struct ClockState {
    std::mutex mutex;  // guards clock, sleep
    ClockFunction clock;
    SleepFunction sleep;
    // Raised while a replacement is set, once it is; written under the mutex.
    std::atomic<bool> clockReplaced{false};
    std::atomic<bool> sleepReplaced{false};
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
    if (!clockState().clockReplaced.load(std::memory_order_acquire)) return steadyMs();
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
    if (clockState().sleepReplaced.load(std::memory_order_acquire)) {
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
    clockState().clockReplaced.store(static_cast<bool>(clockState().clock), std::memory_order_release);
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
    clockState().sleepReplaced.store(static_cast<bool>(clockState().sleep), std::memory_order_release);
    return previous;
}

}  // namespace platform
