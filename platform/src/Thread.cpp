#include <platform/Thread.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <platform/Log.h>
#include <platform/ThreadStartFault.h>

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

// Without memory even the line may not be made.
void logStartFailure(const char* why) noexcept
{
    try {
        writeLog(std::string("cannot start a thread: ") + why);
    } catch (...) {
    }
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

// The thread-start fault: while active, starts take one of the allowed ones or fail.
std::atomic<bool> startFaultActive{false};
std::atomic<int> startsAllowed{0};
std::atomic<int> startsFailed{0};

bool startRefusedByFault()
{
    if (!startFaultActive.load())
        return false;
    if (startsAllowed.fetch_sub(1) > 0)
        return false;
    ++startsFailed;
    return true;
}

}  // namespace

ThreadStartFault::ThreadStartFault(int startsThatSucceed)
{
    startsAllowed = startsThatSucceed;
    startsFailed = 0;
    startFaultActive = true;
}

ThreadStartFault::~ThreadStartFault()
{
    startFaultActive = false;
}

int ThreadStartFault::failedStarts() const
{
    return startsFailed.load();
}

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
    try {
        auto endedEvent = std::make_shared<Event>(Event::Reset::Manual);
        if (startRefusedByFault())
            throw std::system_error(EAGAIN, std::generic_category(), "thread creation refused");
        thread = std::thread([body = std::move(body), priority, signalEnd = endedEvent] {
            applyPriority(priority);
            body();
            signalEnd->set();
        });
        ended = std::move(endedEvent);
        return true;
    } catch (const std::exception& error) {
        logStartFailure(error.what());
        return false;
    }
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
