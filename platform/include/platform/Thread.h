#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include <platform/Event.h>
#include <platform/Export.h>

namespace platform {

enum class ThreadPriority { Normal, AboveNormal, Highest };

// A thread with one owner. The priority is best effort: when the system refuses it the
// thread runs at normal priority and one line goes to the log. The destructor joins
// without a time limit, so the owner must have told the body to end.
class PLATFORM_EXPORT Thread {
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when the thread is already started (and not joined) or cannot be created.
    bool start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);
    // Waits for the body to end and joins; TimedOut leaves the thread running and owned.
    // Signalled also when no thread is started.
    WaitResult join(uint32_t timeoutMs = kInfinite);
    // True from start until join.
    bool isStarted() const { return thread.joinable(); }

private:
    std::thread thread;
    std::unique_ptr<Event> ended;
};

}  // namespace platform
