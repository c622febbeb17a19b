/*
 * Replaces the platform's clock and sleep with a time that sleeping threads move: a sleep jumps
 * straight to its wake time, but blocks at the stop until runUntil moves it or runFreely lifts it.
 * waitAtStop lets a controlling thread learn that a sleeper has got there.
 */
#include <platform/FastForwardClock.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace platform {

struct FastForwardClock::State {
    mutable std::mutex mutex;  // guards everything below
    std::condition_variable moved;
    uint64_t nowMs = 0;
    uint64_t stopMs = 0;
    bool free = false;
    int waitingAtStop = 0;

    void sleep(uint32_t ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The wake time is fixed once and outlasts several stops. From 1000, with the stop at
        // 1200, sleep(50) returns at 1050; sleep(200) then moves the time to 1200 and blocks until
        // the stop reaches 1250.
        const uint64_t wakeMs = nowMs + ms;
        while (!free && wakeMs > stopMs) {
            nowMs = std::max(nowMs, stopMs);
            ++waitingAtStop;
            moved.notify_all();
            moved.wait(lock);
            --waitingAtStop;
        }
        nowMs = std::max(nowMs, wakeMs);
    }
};

FastForwardClock::FastForwardClock(uint64_t startMs) : state(std::make_shared<State>())
{
    state->nowMs = startMs;
    state->stopMs = startMs;
    std::shared_ptr<State> shared = state;
    previousClock = setClockFunction([shared] {
        std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->nowMs;
    });
    previousSleep = setSleepFunction([shared](uint32_t ms) { shared->sleep(ms); });
}

FastForwardClock::~FastForwardClock()
{
    setClockFunction(std::move(previousClock));
    setSleepFunction(std::move(previousSleep));
    // Sleepers still blocked are let go last; the installed functions share ownership of the
    // state, so it outlives this object for them.
    runFreely();
}

uint64_t FastForwardClock::now() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->nowMs;
}

void FastForwardClock::runUntil(uint64_t stopMs)
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->stopMs = stopMs;
    }
    state->moved.notify_all();
}

void FastForwardClock::runFreely()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->free = true;
    }
    state->moved.notify_all();
}

bool FastForwardClock::waitAtStop(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->moved.wait_for(lock, limit, [this] {
        return state->waitingAtStop > 0 && state->nowMs == state->stopMs;
    });
}

}  // namespace platform
