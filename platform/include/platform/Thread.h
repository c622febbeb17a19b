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
// thread runs at normal priority and one line goes to the log. A body that throws ends its
// thread, never the process: one log line names the thread and what it threw, then the
// owner's `onFailure` runs on the thread, so that the owner ends in a state it sees as
// failed (a capture that stops, a status). The destructor joins
// without a time limit, so the owner must have told the body to end; run by the body itself
// it lets the thread go instead, and the module that started it (with the one that
// destroyed it) stays loaded until the body has returned, so an unload meanwhile never
// takes away the code the body still runs.
class PLATFORM_EXPORT Thread {
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when the thread is already started (and not joined) or cannot be created (no
    // threads or memory left: one log line). Never throws. What `onFailure` throws is
    // logged too.
    bool start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal,
               std::function<void()> onFailure = {});
    // Waits for the body to end and joins; TimedOut leaves the thread running and owned.
    // Signalled also when no thread is started. Called by the body itself it returns
    // TimedOut at once (and logs it) instead of waiting for ever.
    WaitResult join(uint32_t timeoutMs = kInfinite);
    // True from start until join.
    bool isStarted() const { return thread.joinable(); }

private:
    struct Shared;

    std::thread thread;
    std::shared_ptr<Shared> shared;  // with the body
    const void* starterCode = nullptr;  // an address in the module that started the body
};

}  // namespace platform
