#include <platform/Thread.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <platform/Log.h>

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
