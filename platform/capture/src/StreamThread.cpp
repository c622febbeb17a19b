/*
 * Runs one body at a time on a worker thread and ends it through a flag and a condition variable:
 * start() first stops an earlier run, and stop() sets the flag, wakes waitFor() and joins.
 */
#include "StreamThread.h"

#include <chrono>

namespace platform::capture {

bool StreamThread::start(std::function<void(StreamThread&)> body)
{
    stop();
    stopping = false;
    failed = false;
    return worker.start([this, body = std::move(body)] { body(*this); }, ThreadPriority::Normal,
                        [this] { failed = true; });
}

void StreamThread::stop()
{
    if (!worker.isStarted())
        return;
    {
        // Setting the flag under the mutex keeps waitFor() from testing it, missing the
        // notification and then sleeping its full time.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    stopped.notify_all();
    worker.join();
}

bool StreamThread::waitFor(double seconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return !stopped.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping.load(); });
}

}  // namespace platform::capture
