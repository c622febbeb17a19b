/*
 * Lets threads wait for a flag kept under a mutex: set raises it and wakes waiters, and wait
 * returns once it is up or the time is over.
 */
#include <platform/Event.h>

#include <chrono>

namespace platform {

Event::Event(Reset reset, bool initiallySet) : resetMode(reset), signalled(initiallySet) {}

void Event::set()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        signalled = true;
    }
    if (resetMode == Reset::Auto)
        changed.notify_one();
    else
        changed.notify_all();
}

void Event::reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    signalled = false;
}

WaitResult Event::wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    auto isSignalled = [this] { return signalled; };
    if (timeoutMs == kInfinite)
        changed.wait(lock, isSignalled);
    else if (!changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSignalled))
        return WaitResult::TimedOut;
    // Cleared under the same lock that saw it raised, so one set lets one waiter through.
    if (resetMode == Reset::Auto)
        signalled = false;
    return WaitResult::Signalled;
}

}  // namespace platform
