// Faults on the wire: lost, reordered, repeated and short packets, and a link that dies.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <platform/Log.h>
#include <platform/ThreadBodyFault.h>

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
    ASSERT_TRUE(waitUntil(
        [&] {
            bench.time.advance(500);
            return sink.waitForLinkLoss(20);
        },
        "a call with null data after the watchdog"));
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

// A client whose frame callback holds the capture thread until the camera has beaten again,
// while the clock moves past the watchdog's time.
struct HoldingClient {
    static inline Bench* bench = nullptr;
    static inline std::atomic<int> frames{0};
    static inline std::atomic<int> linkLosses{0};
    static inline std::atomic<bool> holdNext{false};

    static void onFrame(YR_FrameInfo* info)
    {
        if (info->data == nullptr) {
            ++linkLosses;
            return;
        }
        ++frames;
        if (!holdNext.exchange(false))
            return;
        const int beats = bench->camera().heartbeatsSent();
        EXPECT_TRUE(waitUntil([&] { return bench->camera().heartbeatsSent() > beats; }, "a heartbeat while held"));
        bench->time.advance(6000);
    }
};

TEST(LinkLoss, HeartbeatsThatCameWhileTheCaptureThreadWasHeldKeepTheLink)
{
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    bench.camera().setFramesPerSecond(2);
    HoldingClient::bench = &bench;
    YR_SetCallBack(&HoldingClient::onFrame, 0);
    const int beats = bench.camera().heartbeatsSent();
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    // Two frames sent after a heartbeat: the capture thread has read it, and watches.
    ASSERT_TRUE(waitUntil([&] { return bench.camera().heartbeatsSent() > beats; }, "a heartbeat"));
    const int framesAfterBeat = HoldingClient::frames + 2;
    ASSERT_TRUE(waitUntil([&] { return HoldingClient::frames >= framesAfterBeat; }, "two frames after it"));

    HoldingClient::holdNext = true;
    const int held = HoldingClient::frames + 1;
    EXPECT_TRUE(waitUntil([&] { return HoldingClient::frames >= held + 2; }, "two frames after the held one"));
    EXPECT_EQ(HoldingClient::linkLosses, 0) << "a link lost while heartbeats waited to be read";
    YR_StopCapture(0);
    YR_SetCallBack(nullptr, 0);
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
    // The capture thread looks at its watchdog before each packet: frames assembled after the
    // advance come only from a thread whose watchdog did not fire.
    EXPECT_TRUE(sink.waitForFrames(sink.frames() + 2));
    EXPECT_FALSE(sink.waitForLinkLoss(0));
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

namespace {

// A frame callback that counts frames and null frames, and throws for one frame when asked.
struct CallbackCounts {
    std::atomic<int> frames{0};
    std::atomic<int> nullFrames{0};
    std::atomic<bool> throwForNextFrame{false};
};

CallbackCounts callbackCounts;

void countingCallback(YR_FrameInfo* info)
{
    if (info->data == nullptr) {
        ++callbackCounts.nullFrames;
        return;
    }
    ++callbackCounts.frames;
    if (callbackCounts.throwForNextFrame.exchange(false))
        throw std::runtime_error("the client's frame callback failed");
}

struct ThreadFailure {
    const char* what;
    bool callbackThrows;
    bool bodyFails;  // the capture thread runs out of memory before it reads the link
    YR_STATUS started;
    const char* logged;
};

void PrintTo(const ThreadFailure& c, std::ostream* os)
{
    *os << c.what;
}

class CaptureThreadFailure : public ::testing::TestWithParam<ThreadFailure> {};

}  // namespace

// A capture thread that fails on its way ends as a lost link does, and the process goes
// on: one log line, the callback's null frame, no frame for a waiting request, the capture
// stopped (it cannot be resumed), and capture starts again.
TEST_P(CaptureThreadFailure, StopsTheCaptureAsALostLinkDoes)
{
    const ThreadFailure& c = GetParam();
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    std::mutex linesMutex;
    std::vector<std::string> lines;
    platform::LogSink previous = platform::setLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    callbackCounts.frames = 0;
    callbackCounts.nullFrames = 0;
    callbackCounts.throwForNextFrame = c.callbackThrows;
    YR_SetCallBack(countingCallback, 0);
    {
        std::optional<platform::ThreadBodyFault> fault;
        if (c.bodyFails)
            fault.emplace(0);
        EXPECT_EQ(YR_StartCapture(0), c.started);
    }
    EXPECT_TRUE(waitUntil([] { return callbackCounts.nullFrames > 0; }, "the callback's null frame", 20000));
    uint32_t size = 0;
    uint8_t* buffer = nullptr;
    int width = 0, height = 0;
    EXPECT_EQ(YR_GetFrameBuffer(&size, &buffer, &width, &height, 0), YR_ERR_NO_ANSWER);
    EXPECT_EQ(YR_SuspendCapture(0, 0), YR_ERR_FAILED) << "a capture whose thread failed is resumed";
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        const auto logged = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(std::string("ended on an error: ") + c.logged) != std::string::npos;
        });
        EXPECT_NE(logged, lines.end()) << "no log line for the failure";
    }
    platform::setLogSink(std::move(previous));

    YR_StopCapture(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    const int before = callbackCounts.frames;
    EXPECT_TRUE(waitUntil([&] { return callbackCounts.frames >= before + 2; }, "two frames after the new start", 20000));
    YR_StopCapture(0);
    YR_SetCallBack(nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, CaptureThreadFailure,
    ::testing::Values(ThreadFailure{"a frame callback that throws", true, false, YR_SUCCESS,
                                    "the client's frame callback failed"},
                      ThreadFailure{"no memory before the link is read", false, true, YR_ERR_FAILED, "out of memory"}));
