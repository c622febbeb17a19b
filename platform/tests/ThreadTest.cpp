#include <platform/Thread.h>

#include <gtest/gtest.h>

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
