#include <platform/Thread.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <platform/Log.h>
#include <platform/ThreadBodyFault.h>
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

// One line naming the thread and what its body threw; without memory even the line may
// not be made.
void logBodyFailure(const char* what) noexcept
{
    try {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        writeLog(std::string("thread ") + name + " ended on an error: " + what);
    } catch (...) {
    }
}

// False when `work` threw (logged). A cancellation's unwinding goes on.
bool runLogged(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const abi::__forced_unwind&) {
        throw;
    } catch (const std::bad_alloc&) {
        logBodyFailure("out of memory");
    } catch (const std::exception& error) {
        logBodyFailure(error.what());
    } catch (...) {
        logBodyFailure("an exception of unknown type");
    }
    return false;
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

// A test fault on thread starts or on thread bodies: while armed, the allowed ones pass and
// then the next one fails (`onlyOnce`) or every later one.
struct FaultCountdown {
    std::atomic<bool> armed{false};
    std::atomic<int> allowed{0};
    std::atomic<int> failed{0};

    void arm(int passing)
    {
        allowed = passing;
        failed = 0;
        armed = true;
    }

    bool nextFails(bool onlyOnce)
    {
        if (!armed.load())
            return false;
        const int left = allowed.fetch_sub(1);
        if (left > 0 || (onlyOnce && left < 0))
            return false;
        ++failed;
        return true;
    }
};

FaultCountdown startFault;
FaultCountdown bodyFault;

// A reference on the loaded module that holds `code`, so that it stays mapped; null for the
// program itself, which is never unloaded, or an unknown address.
void* referenceModuleOf(const void* code)
{
    Dl_info info{};
    if (code == nullptr || dladdr(code, &info) == 0 || info.dli_fname == nullptr)
        return nullptr;
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

}  // namespace

// What a thread's body shares with its owner.
struct Thread::Shared {
    Event published{Event::Reset::Manual};  // set by start once the Thread holds the body
    Event ended{Event::Reset::Manual};      // set by the body last
    // Held while a body that was let go still runs; written and released on its thread.
    void* keptModules[2] = {nullptr, nullptr};

    // The code that a let-go body runs goes on to run after its owner: the module that
    // started it and the one that destroyed it. The platform library, which runs the body's
    // last steps after those are released, is kept for the life of the process.
    void keepLoaded(const void* starter, const void* destroyer)
    {
        static void* const platformLibrary = referenceModuleOf(reinterpret_cast<const void*>(&referenceModuleOf));
        (void)platformLibrary;
        keptModules[0] = referenceModuleOf(starter);
        keptModules[1] = referenceModuleOf(destroyer);
    }

    void releaseModules()
    {
        for (void*& module : keptModules) {
            if (module != nullptr)
                dlclose(module);
            module = nullptr;
        }
    }
};

ThreadStartFault::ThreadStartFault(int startsThatSucceed)
{
    startFault.arm(startsThatSucceed);
}

ThreadStartFault::~ThreadStartFault()
{
    startFault.armed = false;
}

int ThreadStartFault::failedStarts() const
{
    return startFault.failed.load();
}

ThreadBodyFault::ThreadBodyFault(int bodiesThatRun)
{
    bodyFault.arm(bodiesThatRun);
}

ThreadBodyFault::~ThreadBodyFault()
{
    bodyFault.armed = false;
}

int ThreadBodyFault::failedBodies() const
{
    return bodyFault.failed.load();
}

Thread::Thread() = default;

Thread::~Thread()
{
    // A body that destroys its own Thread cannot wait for itself: it is let go and ends on
    // its own, with its code kept loaded until then.
    if (thread.joinable() && thread.get_id() == std::this_thread::get_id()) {
        shared->keepLoaded(starterCode, __builtin_return_address(0));
        thread.detach();
        return;
    }
    join(kInfinite);
}

bool Thread::start(std::function<void()> body, ThreadPriority priority, std::function<void()> onFailure)
{
    if (thread.joinable())
        return false;
    try {
        auto bodyShared = std::make_shared<Shared>();
        if (startFault.nextFails(false))
            throw std::system_error(EAGAIN, std::generic_category(), "thread creation refused");
        if (bodyFault.nextFails(true))
            body = [] { throw std::bad_alloc(); };
        // The body waits until the Thread holds it, so that a body which joins or destroys
        // its own Thread at once finds it started.
        thread = std::thread([body = std::move(body), onFailure = std::move(onFailure), priority, bodyShared]() mutable {
            bodyShared->published.wait();
            applyPriority(priority);
            if (!runLogged(body) && onFailure)
                runLogged(onFailure);
            body = nullptr;  // its code may live in a module released next
            onFailure = nullptr;
            bodyShared->releaseModules();
            bodyShared->ended.set();
        });
        shared = bodyShared;
        starterCode = __builtin_return_address(0);
        bodyShared->published.set();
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
    if (shared->ended.wait(timeoutMs) == WaitResult::TimedOut)
        return WaitResult::TimedOut;
    thread.join();
    shared.reset();
    return WaitResult::Signalled;
}

}  // namespace platform
