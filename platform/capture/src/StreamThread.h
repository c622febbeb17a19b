#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <platform/Thread.h>

namespace platform::capture {

// A device's streaming thread: runs `step` until stopped. The body is told to end
// through stopRequested() and may wait with waitFor(), which a stop ends at once.
class StreamThread {
public:
    ~StreamThread() { stop(); }

    // False once the body has failed (it is logged): the device streams no more.
    bool isRunning() const { return worker.isStarted() && !failed.load(); }
    // False when the thread cannot be started.
    bool start(std::function<void(StreamThread&)> body);
    // Asks the body to end and joins it.
    void stop();

    bool stopRequested() const { return stopping.load(); }
    // Waits up to `seconds`; false when a stop was asked for.
    bool waitFor(double seconds);

private:
    platform::Thread worker;
    std::atomic<bool> stopping{false};
    std::atomic<bool> failed{false};
    std::mutex mutex;  // guards nothing but the wait
    std::condition_variable stopped;
};

}  // namespace platform::capture
