// The contract of the exports between the client's threads: calls from the thread that
// takes the frames, a stop and a close of one streaming camera from two threads, and a
// capture or a cooler whose threads cannot be started or fail on their way.

#include <dirent.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <platform/ThreadBodyFault.h>
#include <platform/ThreadStartFault.h>
#include <tbb/global_control.h>

#include "CooledTestSupport.h"
#include "Watchdog.h"

namespace qcam::testing {
namespace {

using namespace std::chrono_literals;

// The threads of this process, as the kernel lists them.
int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(tasks);
    }
    return count;
}

// No more threads than `count`. A joined thread leaves the kernel's list a moment after the
// join returns, so one joined just before `count` was taken may leave meanwhile.
::testing::AssertionResult noMoreThreadsThan(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (threadCount() > count) {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure() << threadCount() << " threads, " << count << " before";
        std::this_thread::sleep_for(2ms);
    }
    return ::testing::AssertionSuccess();
}

// The client's frame loop takes a frame and then calls back in from the same thread: a
// getter and a setter work, a stop ends the capture, and a close releases the camera.
TEST(ExportContract, TheFrameTakingThreadMayCallEveryFunction)
{
    PluggedCameras cameras({0x40100});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    ovik::testing::Watchdog watchdog(60s, "calls from the frame-taking thread");
    std::thread frameLoop([&] {
        Frame frame;
        ASSERT_TRUE(waitForFrame(handle, frame));
        EXPECT_EQ(qCamGetGain(handle), 0);
        EXPECT_TRUE(qCamSetGain(handle, 30));
        EXPECT_TRUE(waitForFrame(handle, frame)) << "frames after the setter";
        qCamStopCapture(handle);
        EXPECT_FALSE(qCamGetFrame(handle, frame.bytes.data(), &frame.width, &frame.height, &frame.bitsPerPixel));
        qCamUninit();
        EXPECT_EQ(qCamGetCamType(handle), 0u) << "the camera is closed";
    });
    frameLoop.join();
}

// A stop on one thread and a close on another, while the camera streams: the close waits
// for the stop, and nothing the stop uses is freed under it.
TEST(ExportContract, StopAndCloseFromTwoThreadsAreSafe)
{
    PluggedCameras cameras({0x40101, 0x10111});
    ovik::testing::Watchdog watchdog(240s, "stops and closes from two threads");
    for (int round = 0; round < 20; ++round) {
        const auto handles = cameras.open();
        ASSERT_EQ(handles.size(), 2u);
        for (qCamHandle handle : handles) ASSERT_TRUE(qCamBeginCapture(handle, 1));
        Frame frame;
        ASSERT_TRUE(waitForFrame(handles[round % 2], frame));
        std::thread stopper([&] {
            for (qCamHandle handle : handles) qCamStopCapture(handle);
        });
        std::thread closer([] { qCamUninit(); });
        stopper.join();
        closer.join();
        for (qCamHandle handle : handles) EXPECT_EQ(qCamGetCamType(handle), 0u);
    }
}

// A stop that comes while the camera has found its stream on but not yet sent a frame's
// first bytes: they leave after the stop aborted the read that was to take them. The next
// capture still gives frames, on every kind of camera whose frames the library reads whole
// (families 1 and 2, and 0x30100).
TEST(ExportContract, ACaptureAfterAStopThatCutAFrameShortGivesFrames)
{
    for (std::uint32_t type : {0x10111u, 0x20000u, 0x30100u}) {
        SCOPED_TRACE(::testing::Message() << std::hex << "type 0x" << type);
        PluggedCameras cameras({type});
        outside::cooled::SimulatedUsbCamera& camera = cameras.camera(0);
        qCamHandle handle = cameras.open().at(0);
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        Frame frame;
        ASSERT_TRUE(waitForFrame(handle, frame));
        camera.holdNextFrame();
        ASSERT_TRUE(eventually([&] { return camera.holdsFrame(); }, "the camera holds a frame"));
        qCamStopCapture(handle);
        camera.releaseHeldFrame();
        ASSERT_TRUE(eventually([&] { return !camera.readsOutFrame(); }, "the camera ends the frame's readout"));
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        EXPECT_TRUE(waitForFrame(handle, frame)) << "no frame after the stop";
        qCamStopCapture(handle);
    }
}

struct FailedStart {
    const char* label;
    int startsThatSucceed;
};

// A capture whose reader or processor thread cannot be started gives false and leaves the
// camera stopped with no thread of it running; the next start works.
TEST(ExportContract, ACaptureWhoseThreadsCannotStartIsStopped)
{
    // The frames' bands run on the threads that take them, so no pool thread starts while
    // threads are counted.
    const tbb::global_control oneThreadPerBand(tbb::global_control::max_allowed_parallelism, 1);
    PluggedCameras cameras({0x40100});
    qCamHandle handle = cameras.open().at(0);
    for (const FailedStart& c : {FailedStart{"no thread", 0}, FailedStart{"the reader only", 1}}) {
        SCOPED_TRACE(c.label);
        const int before = threadCount();
        {
            platform::ThreadStartFault fault(c.startsThatSucceed);
            EXPECT_FALSE(qCamBeginCapture(handle, 1));
            EXPECT_EQ(fault.failedStarts(), 1);
        }
        EXPECT_TRUE(noMoreThreadsThan(before));
        Frame frame;
        EXPECT_FALSE(qCamGetFrame(handle, frame.bytes.data(), &frame.width, &frame.height, &frame.bitsPerPixel));
        ASSERT_TRUE(qCamBeginCapture(handle, 1)) << "the failed start left the camera stopped";
        EXPECT_TRUE(waitForFrame(handle, frame));
        qCamStopCapture(handle);
    }
}

struct FailingThread {
    const char* label;
    std::uint32_t type;
    int bodiesThatRun;  // 0: the reader fails, 1: the processor
};

// A capture whose reader or processor runs out of memory on its way ends, and the process
// goes on: the other thread ends too, and the camera captures again.
TEST(ExportContract, ACaptureWhoseThreadFailsEndsAndCapturesAgain)
{
    for (const FailingThread& c : {FailingThread{"first road, reader", 0x40100, 0},
                                   FailingThread{"first road, processor", 0x40100, 1},
                                   FailingThread{"second road, reader", 0x31200, 0},
                                   FailingThread{"second road, processor", 0x31200, 1}}) {
        SCOPED_TRACE(c.label);
        PluggedCameras cameras({c.type});
        const qCamHandle handle = cameras.open().at(0);
        {
            platform::ThreadBodyFault fault(c.bodiesThatRun);
            ASSERT_TRUE(qCamBeginCapture(handle, 1));
            EXPECT_EQ(fault.failedBodies(), 1);
        }
        // A capture whose threads have both ended starts anew.
        EXPECT_TRUE(eventually([&] { return qCamBeginCapture(handle, 1) != 0; }, "a new start after the failure"));
        Frame frame;
        EXPECT_TRUE(waitForFrame(handle, frame));
        qCamStopCapture(handle);
    }
}

// A cooler whose regulation thread cannot start answers false, and one whose thread runs
// out of memory on its way ends: either way the cooler is off, and it starts again.
TEST(ExportContract, ACoolerWhoseThreadCannotStartOrFailsIsOff)
{
    PluggedCameras cameras({0x50100});
    qCamHandle handle = cameras.open().at(0);
    double celsius = 0;
    std::uint8_t power = 0;
    {
        platform::ThreadStartFault fault;
        EXPECT_FALSE(qCamBeginCooling(handle));
    }
    EXPECT_FALSE(qCamGetCoolerStatus(handle, &celsius, &power)) << "the cooler is off";
    {
        platform::ThreadBodyFault fault;
        EXPECT_TRUE(qCamBeginCooling(handle));
        EXPECT_EQ(fault.failedBodies(), 1);
    }
    EXPECT_TRUE(eventually([&] { return qCamGetCoolerStatus(handle, &celsius, &power) == 0; }, "the cooler off"));
    EXPECT_TRUE(eventually([&] { return qCamBeginCooling(handle) != 0; }, "a new start of the cooler"));
    qCamStopCooling(handle);
}

}  // namespace
}  // namespace qcam::testing
