// Faults on the wire: lost, reordered, repeated and short packets, and a link that dies.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <utility>

#include <yrgige/StrayPackets.h>

#include "GigeTestBench.h"
#include "ProcessingReference.h"

using namespace gigetest;
using Faults = outside::gige::SimulatedCamera::FrameFaults;

namespace {

struct FaultCase {
    const char* what;
    Faults faults;
    int lostPackets;
    int damagedFrames;
    int strayPackets;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.what;
}

class InjectedFaults : public ::testing::TestWithParam<FaultCase> {};

// Grey frames of 752 x 480 in 51 packets of 7168 bytes.
constexpr int kPackets = 51;

Faults losing(std::set<int> packets)
{
    Faults faults;
    faults.drop = std::move(packets);
    return faults;
}

Faults repeating(std::set<int> packets)
{
    Faults faults;
    faults.duplicate = std::move(packets);
    return faults;
}

Faults relabelling(std::set<int> packets)
{
    Faults faults;
    faults.otherFrameId = std::move(packets);
    return faults;
}

Faults shortening(int packet, int bytes)
{
    Faults faults;
    faults.shorten[packet] = bytes;
    return faults;
}

Faults lastBeforePrevious()
{
    Faults faults;
    faults.lastBeforePrevious = true;
    return faults;
}

}  // namespace

TEST_P(InjectedFaults, MoveTheCountersAndNeverDeliverADamagedFrame)
{
    const FaultCase& c = GetParam();
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForSettledFrames(bench.camera()));
    const uint64_t good = fingerprint(applyTable(bench.camera().lastRawFrame(), referenceContrastTable(0, 0)));
    int frames = 0, lostBefore = 0, damagedBefore = 0, straysBefore = 0;
    YR_GetTestInfo(&frames, &lostBefore, &damagedBefore, 0);
    straysBefore = yrgige::strayPacketCount(0);

    bench.camera().injectFrameFaults(c.faults);
    ASSERT_TRUE(sink.waitForSettledFrames(bench.camera()));
    int lost = 0, damaged = 0, strays = 0;
    YR_GetTestInfo(&frames, &lost, &damaged, 0);
    strays = yrgige::strayPacketCount(0);
    EXPECT_EQ(lost - lostBefore, c.lostPackets) << "packets lost";
    EXPECT_EQ(damaged - damagedBefore, c.damagedFrames) << "frames damaged";
    EXPECT_EQ(strays - straysBefore, c.strayPackets) << "stray packets";
    for (uint64_t delivered : sink.fingerprints())
        EXPECT_EQ(delivered, good) << "a delivered frame differs from the frame sent";
    YR_StopCapture(0);
}

INSTANTIATE_TEST_SUITE_P(
    Wire, InjectedFaults,
    ::testing::Values(FaultCase{"one packet lost", losing({7}), 1, 1, 0},
                      FaultCase{"three packets lost in one frame", losing({3, 4, 20}), 3, 1, 0},
                      FaultCase{"last packet before the one before it", lastBeforePrevious(), 0, 0, 0},
                      FaultCase{"packets repeated", repeating({1, 9, kPackets}), 0, 0, 3},
                      FaultCase{"a short packet", shortening(12, 100), 1, 1, 0},
                      FaultCase{"a packet of another frame", relabelling({kPackets - 1}), 1, 1, 1}));

TEST(LinkLoss, StoppedHeartbeatsEndCaptureWithTheNullFrameAndCaptureStartsAgain)
{
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    // Four frames take longer than two heartbeats: the capture thread has seen one.
    ASSERT_TRUE(sink.waitForFrames(4));

    bench.camera().setHeartbeats(false);
    bench.camera().setFramesPerSecond(0.001);
    // Time runs fast until the watchdog notices (a heartbeat still on its way restarts it).
    bool lost = false;
    for (int step = 0; step < 100 && !lost; ++step) {
        bench.time.advance(500);
        lost = sink.waitForLinkLoss(20);
    }
    ASSERT_TRUE(lost) << "no call with null data after the watchdog";
    uint32_t size = 0;
    uint8_t* buffer = nullptr;
    int width = 0, height = 0;
    EXPECT_EQ(YR_GetFrameBuffer(&size, &buffer, &width, &height, 0), YR_ERR_NO_ANSWER);
    EXPECT_EQ(buffer, nullptr);

    bench.camera().setHeartbeats(true);
    bench.camera().setFramesPerSecond(15);
    EXPECT_EQ(YR_StopCapture(0), YR_SUCCESS) << "the device stays marked capturing after the thread ended";
    const int before = sink.frames();
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    EXPECT_TRUE(sink.waitForFrames(before + 2));
    EXPECT_EQ(YR_GetFrameBuffer(&size, &buffer, &width, &height, 0), YR_SUCCESS);
    EXPECT_EQ(size, 752u * 480u);
    std::free(buffer);
    YR_StopCapture(0);
}

TEST(LinkLoss, WithoutAnyHeartbeatTheWatchdogNeverFires)
{
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    // Heartbeats that came before capture starts are left unread.
    bench.camera().setHeartbeats(false);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    bench.time.advance(10000);
    EXPECT_TRUE(sink.waitForFrames(3));
    EXPECT_FALSE(sink.waitForLinkLoss(200));
    YR_StopCapture(0);
}

TEST(Capture, StopEndsAThreadThatWaitsForPacketsThatNeverCome)
{
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    bench.camera().setFramesPerSecond(0.001);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    EXPECT_EQ(YR_StopCapture(0), YR_SUCCESS);
    EXPECT_EQ(YR_StopCapture(0), YR_ERR_NOT_CAPTURING);
}
