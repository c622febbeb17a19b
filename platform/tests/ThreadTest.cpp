#include <platform/Thread.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <platform/Log.h>
#include <platform/ThreadBodyFault.h>
#include <platform/ThreadStartFault.h>

using platform::Event;
using platform::Thread;
using platform::ThreadPriority;
using platform::WaitResult;

TEST(Thread, JoinTimesOutWhileTheBodyRunsAndJoinsOnceItEnds)
{
    Event release(Event::Reset::Manual);
    Thread thread;
    ASSERT_TRUE(thread.start([&] { release.wait(); }));
    EXPECT_TRUE(thread.isStarted());
    EXPECT_FALSE(thread.start([] {})) << "a started thread must not start again";

    EXPECT_EQ(thread.join(20), WaitResult::TimedOut);
    EXPECT_TRUE(thread.isStarted());

    release.set();
    EXPECT_EQ(thread.join(), WaitResult::Signalled);
    EXPECT_FALSE(thread.isStarted());
    EXPECT_EQ(thread.join(0), WaitResult::Signalled) << "joining a joined thread";
}

TEST(Thread, RunsAtAnyPriorityEvenWhenTheSystemRefusesIt)
{
    platform::LogSink previous = platform::setLogSink([](const std::string&) {});
    for (ThreadPriority priority : {ThreadPriority::Normal, ThreadPriority::AboveNormal, ThreadPriority::Highest}) {
        std::atomic<bool> ran{false};
        Thread thread;
        ASSERT_TRUE(thread.start([&] { ran = true; }, priority));
        EXPECT_EQ(thread.join(), WaitResult::Signalled);
        EXPECT_TRUE(ran.load());
    }
    platform::setLogSink(std::move(previous));
}

// A start that the system refuses runs nothing, leaves the thread unstarted and says why;
// the fault lets the starts it allows through and ends with its object.
TEST(Thread, RefusedStartRunsNothingAndLeavesTheThreadUnstarted)
{
    std::vector<std::string> lines;
    platform::LogSink previous = platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    std::atomic<int> runs{0};
    Thread allowed, refused, later;
    {
        platform::ThreadStartFault fault(1);
        ASSERT_TRUE(allowed.start([&] { ++runs; }));
        EXPECT_FALSE(refused.start([&] { ++runs; }));
        EXPECT_FALSE(refused.isStarted());
        EXPECT_EQ(refused.join(0), WaitResult::Signalled) << "nothing to join";
        EXPECT_EQ(fault.failedStarts(), 1);
    }
    ASSERT_TRUE(later.start([&] { ++runs; })) << "starts succeed again once the fault is gone";
    EXPECT_EQ(allowed.join(), WaitResult::Signalled);
    EXPECT_EQ(later.join(), WaitResult::Signalled);
    platform::setLogSink(std::move(previous));
    EXPECT_EQ(runs.load(), 2);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].rfind("cannot start a thread: ", 0), 0U) << lines[0];
}

// A body that throws ends its thread, not the process. In a child process, so that a
// terminate ends only the child.
TEST(Thread, ABodyThatThrowsEndsItsThreadNotTheProcess)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);
        platform::setLogSink([](const std::string&) {});
        Thread thread;
        if (!thread.start([] { throw std::runtime_error("broken"); }))
            _exit(2);
        _exit(thread.join() == WaitResult::Signalled ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the body's exception ended the process with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct ThrowingBody {
    const char* what;
    std::function<void()> body;
    const char* logged;  // after "thread <name> ended on an error: "
};

// What a body throws is logged with the thread's name, and the owner's failure handling
// runs on the thread once; a body that returns runs none. A failure handling that throws
// is logged too.
TEST(Thread, ABodyThatThrowsIsLoggedAndRunsItsOwnersFailureHandling)
{
    const ThrowingBody cases[] = {
        {"an exception", [] { throw std::runtime_error("frame buffer gone"); }, "frame buffer gone"},
        {"no memory", [] { throw std::bad_alloc(); }, "out of memory"},
        {"an int", [] { throw 7; }, "an exception of unknown type"},
    };
    for (const ThrowingBody& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        platform::LogSink previous = platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
        std::atomic<int> failures{0};
        std::thread::id failedOn;
        Thread thread;
        ASSERT_TRUE(thread.start(
            [&] {
                pthread_setname_np(pthread_self(), "test-body");
                c.body();
            },
            ThreadPriority::Normal,
            [&] {
                failedOn = std::this_thread::get_id();
                ++failures;
            }));
        EXPECT_EQ(thread.join(), WaitResult::Signalled);
        platform::setLogSink(std::move(previous));
        EXPECT_EQ(failures.load(), 1);
        EXPECT_NE(failedOn, std::this_thread::get_id()) << "the failure handling runs on the thread";
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0], std::string("thread test-body ended on an error: ") + c.logged);
    }

    std::atomic<int> failures{0};
    Thread returning;
    ASSERT_TRUE(returning.start([] {}, ThreadPriority::Normal, [&] { ++failures; }));
    EXPECT_EQ(returning.join(), WaitResult::Signalled);
    EXPECT_EQ(failures.load(), 0) << "a body that returned ran the failure handling";

    std::vector<std::string> lines;
    platform::LogSink previous = platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    Thread failingTwice;
    ASSERT_TRUE(failingTwice.start([] { throw std::runtime_error("first"); }, ThreadPriority::Normal,
                                   [] { throw std::runtime_error("second"); }));
    EXPECT_EQ(failingTwice.join(), WaitResult::Signalled);
    platform::setLogSink(std::move(previous));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find("first"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("second"), std::string::npos) << lines[1];
}

// The body fault lets the bodies it allows run, makes the next one throw out of memory, and
// lets later ones run again.
TEST(Thread, BodyFaultMakesTheBodyAfterTheAllowedOnesFail)
{
    platform::LogSink previous = platform::setLogSink([](const std::string&) {});
    std::atomic<int> runs{0}, failures{0};
    Thread allowed, failing, after, later;
    {
        platform::ThreadBodyFault fault(1);
        ASSERT_TRUE(allowed.start([&] { ++runs; }, ThreadPriority::Normal, [&] { ++failures; }));
        ASSERT_TRUE(failing.start([&] { ++runs; }, ThreadPriority::Normal, [&] { ++failures; }));
        ASSERT_TRUE(after.start([&] { ++runs; }, ThreadPriority::Normal, [&] { ++failures; }));
        EXPECT_EQ(failing.join(), WaitResult::Signalled);
        EXPECT_EQ(fault.failedBodies(), 1);
    }
    ASSERT_TRUE(later.start([&] { ++runs; }, ThreadPriority::Normal, [&] { ++failures; }));
    for (Thread* thread : {&allowed, &after, &later}) EXPECT_EQ(thread->join(), WaitResult::Signalled);
    platform::setLogSink(std::move(previous));
    EXPECT_EQ(runs.load(), 3);
    EXPECT_EQ(failures.load(), 1);
}

TEST(Thread, CanStartAgainAfterJoin)
{
    std::atomic<int> runs{0};
    Thread thread;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(thread.start([&] { ++runs; }));
        ASSERT_EQ(thread.join(), WaitResult::Signalled);
    }
    EXPECT_EQ(runs.load(), 2);
}

// The body joins, then destroys, its own Thread. In a child process, whose watchdog ends a
// body that would wait for itself for ever.
TEST(Thread, BodyJoiningOrDestroyingItsOwnThreadDoesNotWaitForItself)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        platform::setLogSink([](const std::string&) {});
        Event go(Event::Reset::Manual), done(Event::Reset::Manual);
        auto* thread = new Thread;
        WaitResult selfJoin = WaitResult::Signalled;
        thread->start([&] {
            go.wait();
            selfJoin = thread->join();
            delete thread;
            done.set();
        });
        go.set();
        _exit(done.wait(5000) == WaitResult::Signalled && selfJoin == WaitResult::TimedOut ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the body waited for itself";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A body that destroys its own Thread at once, while its start may not have returned yet,
// finds the Thread started and whole. In a child process, so that a fault ends only the child.
TEST(Thread, ABodyDestroyingItsThreadAtOnceFindsItStarted)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(60);
        platform::setLogSink([](const std::string&) {});
        for (int round = 0; round < 200; ++round) {
            auto done = std::make_shared<Event>(Event::Reset::Manual);
            auto* thread = new Thread;
            if (!thread->start([thread, done] {
                    delete thread;
                    done->set();
                }))
                _exit(2);
            if (done->wait(10000) != WaitResult::Signalled)
                _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 2) << "a start failed";
    EXPECT_NE(WEXITSTATUS(status), 3) << "a body did not end within 10 s";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a sanitizer reported the body's use of its Thread";
}

// A body that destroys its own Thread runs on after its owner, here in a module that its
// last user unloads meanwhile: the module stays loaded until the body returns, then goes.
// In a child process, so that code unmapped under the body ends only the child.
TEST(Thread, ALetGoBodyKeepsTheModuleItRunsLoadedUntilItReturns)
{
    enum Outcome { kKeptThenUnloaded = 0, kNotStarted = 2, kUnloadedUnderTheBody = 3, kNeverUnloaded = 4 };
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);
        platform::setLogSink([](const std::string&) {});
        const auto loaded = [] { return dlopen(PLATFORM_TEST_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD); };
        Event destroyed(Event::Reset::Manual), release(Event::Reset::Manual);
        void* module = dlopen(PLATFORM_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        auto startThread = reinterpret_cast<void (*)(Event*, Event*)>(
            dlsym(module, "platformTestModuleStartSelfEndingThread"));
        startThread(&destroyed, &release);
        if (destroyed.wait(10000) != WaitResult::Signalled)
            _exit(kNotStarted);
        dlclose(module);
        void* stillLoaded = loaded();
        if (stillLoaded == nullptr)
            _exit(kUnloadedUnderTheBody);
        dlclose(stillLoaded);
        release.set();
        for (int poll = 0; poll < 1000; ++poll) {
            void* handle = loaded();
            if (handle == nullptr)
                _exit(kKeptThenUnloaded);
            dlclose(handle);
            usleep(10000);
        }
        _exit(kNeverUnloaded);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), kNotStarted) << "the body did not destroy its thread in time";
    EXPECT_NE(WEXITSTATUS(status), kUnloadedUnderTheBody) << "the module went while the body still ran in it";
    EXPECT_NE(WEXITSTATUS(status), kNeverUnloaded) << "the module stayed loaded after the body returned";
    EXPECT_EQ(WEXITSTATUS(status), kKeptThenUnloaded);
}
