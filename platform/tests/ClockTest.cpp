/*
 * Checks the clock functions against real time and against two replacement clocks. Constructing a
 * replacement makes monotonicMs, tickCount and sleepMs follow it on other threads too, and leaving
 * its scope brings real time back. One replacement jumps when something sleeps; the other holds
 * sleepers at a stop that the test moves forward.
 */
#include <platform/FastForwardClock.h>
#include <platform/ManualClock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(Clock, RealClockIsMonotonicAndSleepWaitsAtLeastItsTime)
{
    const uint64_t start = platform::monotonicMs();
    platform::sleepMs(20);
    EXPECT_GE(platform::monotonicMs() - start, 20u);
    platform::sleepMs(0);
    EXPECT_GE(platform::monotonicMs(), start);
}

TEST(Clock, ManualClockMovesOnlyByAdvanceAndSleepAndIsRestored)
{
    const uint64_t realBefore = platform::monotonicMs();
    {
        platform::ManualClock clock(1000);
        EXPECT_EQ(platform::monotonicMs(), 1000u);
        clock.advance(5);
        EXPECT_EQ(platform::monotonicMs(), 1005u);
        // Sleeping on a second thread shows that the replacement is not per thread. The sleep
        // itself moves the time: 1005 + 2000 = 3005.
        std::thread sleeper([] { platform::sleepMs(2000); });
        sleeper.join();
        EXPECT_EQ(clock.now(), 3005u);
        EXPECT_EQ(platform::tickCount(), 3005u);
    }
    EXPECT_GE(platform::monotonicMs(), realBefore);
}

// A bound for a sleeper on a loaded machine to reach the stop.
constexpr std::chrono::seconds kStopLimit{60};

TEST(Clock, FastForwardClockRunsSleepsAtOnceUpToItsStop)
{
    const uint64_t realBefore = platform::monotonicMs();
    {
        platform::FastForwardClock clock(1000);
        std::atomic<int> sleeps{0};
        // Five seconds in sleeps of a millisecond.
        std::thread sleeper([&] {
            for (int i = 0; i < 5000; ++i) {
                platform::sleepMs(1);
                ++sleeps;
            }
        });
        // Returns once the sleeper is held at the stop, which begins at the start time, so the
        // count below is read without a race.
        ASSERT_TRUE(clock.waitAtStop(kStopLimit));
        EXPECT_EQ(sleeps, 0) << "the clock moved before it was let";
        EXPECT_EQ(platform::monotonicMs(), 1000u);
        // From 1000 to 3000 there is room for exactly 2000 one-millisecond sleeps; the next one is
        // held.
        clock.runUntil(3000);
        ASSERT_TRUE(clock.waitAtStop(kStopLimit));
        EXPECT_EQ(sleeps, 2000);
        EXPECT_EQ(platform::tickCount(), 3000u);
        // Must come before the join, because the sleeper still has 3000 sleeps beyond the stop.
        clock.runFreely();
        sleeper.join();
        EXPECT_EQ(clock.now(), 6000u);
    }
    EXPECT_GE(platform::monotonicMs(), realBefore);
}

TEST(Clock, FastForwardClockLetsItsSleepersGoWhenItEnds)
{
    std::thread sleeper;
    {
        platform::FastForwardClock clock(0);
        sleeper = std::thread([] { platform::sleepMs(10); });
        ASSERT_TRUE(clock.waitAtStop(kStopLimit));
    }
    // Joining after the clock's scope returns only if the clock's end released the held sleep.
    sleeper.join();
}

TEST(Clock, TickCountWrapsAndSubtractionStaysRight)
{
    // Starts 16 below 2^32, so adding 32 wraps the tick count to 0x10; unsigned subtraction still
    // gives 0x20.
    platform::ManualClock clock(0xFFFFFFF0u);
    const uint32_t before = platform::tickCount();
    clock.advance(0x20);
    const uint32_t after = platform::tickCount();
    EXPECT_LT(after, before);
    EXPECT_EQ(static_cast<uint32_t>(after - before), 0x20u);
}

TEST(Clock, WaitEventOnClockWaitsRealTimeOrPassesManualTime)
{
    platform::Event stop(platform::Event::Reset::Auto);
    const uint64_t start = platform::monotonicMs();
    EXPECT_EQ(platform::waitEventOnClock(stop, 20), platform::WaitResult::TimedOut);
    EXPECT_GE(platform::monotonicMs() - start, 20u);
    stop.set();
    EXPECT_EQ(platform::waitEventOnClock(stop, 10000), platform::WaitResult::Signalled);

    platform::ManualClock clock(100);
    EXPECT_EQ(platform::waitEventOnClock(stop, 500), platform::WaitResult::TimedOut);
    EXPECT_EQ(clock.now(), 600u);
    stop.set();
    EXPECT_EQ(platform::waitEventOnClock(stop, 500), platform::WaitResult::Signalled);
    // Even a wait that ends signalled passes its full time on the manual clock: 600 + 500 = 1100.
    EXPECT_EQ(clock.now(), 1100u);
}
