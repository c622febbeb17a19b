/*
 * Checks that messages posted from any thread reach the queue of the sink that owns the handle,
 * and that the handle goes dead with its sink. Owners receive by polling, by a timed wait, or by a
 * notification that tells them to drain the queue on their own thread. Registered message ids are
 * checked as well.
 */
#include <platform/Window.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <platform/Event.h>

#include "TestSupport.h"

using platform::MessageSink;
using platform::WindowMessage;

TEST(WindowMessages, SameNameGivesSameRegisteredId)
{
    const uint32_t userDefined = platform::registerWindowMessage("UserDefMsg");
    EXPECT_GE(userDefined, 0xC000u);
    EXPECT_EQ(platform::registerWindowMessage("UserDefMsg"), userDefined);
    const uint32_t other = platform::registerWindowMessage("WindowMessagesTest.Other");
    EXPECT_GE(other, 0xC000u);
    EXPECT_NE(other, userDefined);
}

TEST(MessageSink, MessagesFromSeveralThreadsArriveInEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 300;
    MessageSink sink;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            // wParam names the posting thread and lParam counts its posts, which lets the receiver
            // check each thread's order separately.
            for (int i = 0; i < kPerThread; ++i)
                EXPECT_TRUE(platform::postMessage(sink.handle(), 0xC100, static_cast<uintptr_t>(t), i));
        });

    // Starting at -1 makes 0 the first number expected from each thread. No order is expected
    // between threads.
    std::vector<intptr_t> lastSeen(kThreads, -1);
    for (int received = 0; received < kThreads * kPerThread; ++received) {
        WindowMessage message;
        ASSERT_TRUE(sink.waitMessage(message, kLongWaitMs)) << "after " << received << " messages";
        ASSERT_EQ(message.id, 0xC100u);
        ASSERT_LT(message.wParam, static_cast<uintptr_t>(kThreads));
        EXPECT_EQ(message.lParam, lastSeen[message.wParam] + 1) << "thread " << message.wParam << " out of order";
        lastSeen[message.wParam] = message.lParam;
    }
    for (std::thread& poster : posters)
        poster.join();
    WindowMessage extra;
    // All 4 * 300 = 1200 messages have been taken, so one more would be a duplicate.
    EXPECT_FALSE(sink.takeMessage(extra));
}

TEST(MessageSink, NothingArrivesOrIsNotifiedAfterTheSinkIsGone)
{
    auto sink = std::make_unique<MessageSink>();
    const platform::WindowHandle handle = sink->handle();
    std::atomic<int> notifications{0};
    sink->setNotification([&] { ++notifications; });
    EXPECT_TRUE(platform::isWindow(handle));

    // Posters keep posting until their posts fail, racing with the destruction.
    platform::Event firstPosted(platform::Event::Reset::Manual);
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&] {
            // A failed post is the only way out of this loop, so the joins below depend on posts
            // failing once the sink is gone.
            while (platform::postMessage(handle, 0xC101, 0, 0))
                firstPosted.set();
        });
    // Makes sure that posting is under way before the sink is destroyed; otherwise the race might
    // not take place.
    ASSERT_EQ(firstPosted.wait(kLongWaitMs), platform::WaitResult::Signalled);
    sink.reset();
    for (std::thread& poster : posters)
        poster.join();

    // Read after the posters have ended, so a later change could come only from the posts below.
    const int notifiedBefore = notifications.load();
    EXPECT_GT(notifiedBefore, 0);
    EXPECT_FALSE(platform::isWindow(handle));
    EXPECT_FALSE(platform::postMessage(handle, 0xC101, 1, 2));
    EXPECT_EQ(notifications.load(), notifiedBefore);

    // Created after the old sink has gone: a reused handle would let late posts reach the wrong
    // window.
    MessageSink newer;
    EXPECT_NE(newer.handle(), handle) << "handles are never reused";
    EXPECT_FALSE(platform::postMessage(handle, 0xC101, 1, 2));
    EXPECT_FALSE(platform::postMessage(nullptr, 0xC101, 1, 2));
}

TEST(MessageSink, NotificationLetsTheOwnerDrainOnItsOwnThread)
{
    MessageSink sink;
    platform::Event pending(platform::Event::Reset::Auto);
    // The notification runs as part of the post, so it only sets an event and leaves taking the
    // message to the owner.
    sink.setNotification([&] { pending.set(); });

    // The -1 checks that lParam keeps its sign on the way through the queue.
    std::thread poster([&] { platform::postMessage(sink.handle(), 0xC102, 7, -1); });
    ASSERT_EQ(pending.wait(kLongWaitMs), platform::WaitResult::Signalled);
    WindowMessage message;
    ASSERT_TRUE(sink.takeMessage(message));
    EXPECT_EQ(message.id, 0xC102u);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.lParam, -1);
    poster.join();
}

TEST(MessageSink, WaitTimesOutWhenNothingIsPosted)
{
    MessageSink sink;
    WindowMessage message;
    EXPECT_FALSE(sink.waitMessage(message, 10));
    EXPECT_FALSE(sink.takeMessage(message));
}
