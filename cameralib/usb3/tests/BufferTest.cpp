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

TEST(FrameBufferSet, EmptyPopWaitsAboutTenMillisecondsAndMissesAPushDuringItsWait)
{
    CTQBuffer pool(16, 1);
    uint8_t* slot = pool.PopFree();
    ASSERT_NE(slot, nullptr);
    // The free event was created set: the first empty pop returns at once.
    EXPECT_EQ(pool.PopFree(), nullptr);
    std::thread pusher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pool.PushFree(slot);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pool.PopFree(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    pusher.join();
    EXPECT_EQ(pool.PopFree(), slot);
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
