#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TQBuffer.h"

using vantri::CTQBuffer;

namespace {

TEST(FrameBufferSet, HandsOutTheLastSlotFirstAndAlignsEverySlot)
{
    CTQBuffer pool(100, 3);
    uint8_t* third = pool.PopFree();
    uint8_t* second = pool.PopFree();
    uint8_t* first = pool.PopFree();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second - first, 100);
    EXPECT_EQ(third - second, 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(pool.PopFree(), nullptr);
    EXPECT_TRUE(pool.ownsSlot(second));
    EXPECT_FALSE(pool.ownsSlot(second + 1));
    EXPECT_FALSE(pool.ownsSlot(third + 100));
}

// A pop on an empty queue answers none once its wait ends, also when a push ends the wait:
// whether the push comes before the pop, during its wait or after it, the slot is handed
// out by that pop or the next one, never lost and never twice.
TEST(FrameBufferSet, EmptyPopAnswersNoneAfterItsWaitAndLosesNoSlotPushedMeanwhile)
{
    CTQBuffer pool(16, 1);
    uint8_t* slot = pool.PopFree();
    ASSERT_NE(slot, nullptr);
    // The free event was created set: the first empty pop returns at once.
    EXPECT_EQ(pool.PopFree(), nullptr);
    for (int round = 0; round < 50; ++round) {
        std::thread pusher([&] { pool.PushFree(slot); });
        const auto start = std::chrono::steady_clock::now();
        uint8_t* popped = pool.PopFree();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the wait is bounded";
        pusher.join();
        if (!popped)
            popped = pool.PopFree();
        ASSERT_EQ(popped, slot) << "round " << round;
        EXPECT_EQ(pool.PopFree(), nullptr) << "handed out once, round " << round;
    }
}

TEST(FrameBufferSet, RecycleAllKeepsQueueOrderBehindTheFreeSlots)
{
    CTQBuffer pool(8, 4);
    uint8_t* a = pool.PopFree();
    uint8_t* b = pool.PopFree();
    uint8_t* c = pool.PopFree();
    uint8_t* d = pool.PopFree();
    pool.PushFree(d);
    pool.PushFull(b);
    pool.PushFull(a);
    pool.RecycleAll();
    EXPECT_EQ(pool.PopFull(), nullptr);
    EXPECT_EQ(pool.PopFree(), d);
    EXPECT_EQ(pool.PopFree(), b);
    EXPECT_EQ(pool.PopFree(), a);
    EXPECT_NE(c, nullptr);
}

}  // namespace
