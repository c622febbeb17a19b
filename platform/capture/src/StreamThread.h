#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::capture {

// A device's streaming thread: runs `step` until stopped. The body is told to end
// through stopRequested() and may wait with waitFor(), which a stop ends at once.
class StreamThread {
public:
    ~StreamThread() { stop(); }

    bool isRunning() const { return worker.joinable(); }
    void start(std::function<void(StreamThread&)> body);
    // Asks the body to end and joins it.
    void stop();

    bool stopRequested() const { return stopping.load(); }
    // Waits up to `seconds`; false when a stop was asked for.
    bool waitFor(double seconds);

private:
    std::thread worker;
    std::atomic<bool> stopping{false};
    std::mutex mutex;  // guards nothing but the wait
    std::condition_variable stopped;
};

}  // namespace platform::capture
