#include <platform/Thread.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <platform/Log.h>

namespace platform {

namespace {

// Niceness for each priority; raising priority needs a privilege that test and desktop
// processes usually lack, so it is only attempted.
int niceValue(ThreadPriority priority)
{
    switch (priority) {
    case ThreadPriority::Normal:
        return 0;
    case ThreadPriority::AboveNormal:
        return -5;
    case ThreadPriority::Highest:
        return -10;
    }
    return 0;
}

void applyPriority(ThreadPriority priority)
{
    if (priority == ThreadPriority::Normal)
        return;
    const auto threadId = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, threadId, niceValue(priority)) == 0)
        return;
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        writeLog(std::string("thread priority not raised (running at normal priority): ") + std::strerror(errno));
}

}  // namespace

Thread::Thread() = default;

Thread::~Thread()
{
    // A body that destroys its own Thread cannot wait for itself: it is let go and ends on
    // its own.
    if (thread.joinable() && thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
        return;
    }
    join(kInfinite);
}

bool Thread::start(std::function<void()> body, ThreadPriority priority)
{
    if (thread.joinable())
        return false;
    auto endedEvent = std::make_shared<Event>(Event::Reset::Manual);
    try {
        thread = std::thread([body = std::move(body), priority, signalEnd = endedEvent] {
            applyPriority(priority);
            body();
            signalEnd->set();
        });
    } catch (const std::system_error& error) {
        writeLog(std::string("cannot start a thread: ") + error.what());
        return false;
    }
    ended = std::move(endedEvent);
    return true;
}

WaitResult Thread::join(uint32_t timeoutMs)
{
    if (!thread.joinable())
        return WaitResult::Signalled;
    if (thread.get_id() == std::this_thread::get_id()) {
        writeLog("a thread cannot join itself; it keeps running");
        return WaitResult::TimedOut;
    }
    if (ended->wait(timeoutMs) == WaitResult::TimedOut)
        return WaitResult::TimedOut;
    thread.join();
    ended.reset();
    return WaitResult::Signalled;
}

}  // namespace platform
