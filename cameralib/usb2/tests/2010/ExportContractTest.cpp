// What every client may rely on at the 2010 library's exports: a frame callback may call
// parameter functions, lifecycle calls and stills from it are refused; stop and close from
// two threads while a third reads parameters are safe; a thread that cannot start leaves
// nothing running.

#include "Client2010.h"
#include "BoundedWait.h"
#include "StopAndCloseRace.h"
#include "Watchdog.h"

#include <platform/ThreadBodyFault.h>
#include <platform/ThreadStartFault.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace tqvorere2010::testing {
namespace {

using ovik::testing::Watchdog;

// A client whose frame callback calls back into the library at both stages.
struct ReentrantClient {
    static inline Client* library = nullptr;
    static inline std::string stillPath;
    static inline std::atomic<int> calls{0};
    static inline std::atomic<int> parameterCalls{0};
    static inline std::atomic<int> refusals{0};

    static int callback(unsigned char*, int)
    {
        int width = 0, height = 0;
        if (library->CameraGetImageSize(&width, &height) == 1 && library->CameraSetExposureTime(150) == 1 &&
            library->CameraSetGain(70, 64, 80) == 1)
            ++parameterCalls;
        static std::vector<std::uint8_t> frame(320 * 240 * 2);  // mode 0, high bit depth
        const char* still = stillPath.c_str();
        const int refused[] = {
            library->CameraStop(),
            library->CameraPlay(),
            library->CameraPause(),
            library->CameraUnInit(),
            library->CameraInit(&callback, 0, nullptr, nullptr),
            library->CameraCaptureFile(still, kCaptureRaw, 80),
            library->CameraSaveCurrentImage(still, kCaptureRaw, 80),
            library->CameraGetImageDate(frame.data()),
            library->CameraSetDataWide(1),
            library->CameraReadParameter(0),
        };
        if (std::all_of(std::begin(refused), std::end(refused), [](int result) { return result == kRefused; }))
            ++refusals;
        ++calls;
        return 1;
    }

    static ::testing::AssertionResult waitForCalls(int count)
    {
        return ovik::testing::waitUntil([count] { return calls >= count; }, std::to_string(count) + " callbacks");
    }
};

using Contract2010 = Camera2010Test;

// On the callback thread while streaming, and on the caller's thread while a still is
// processed: parameter calls work, every call that would stop, restart or delete the
// camera, or process a still inside a still, is refused at once.
TEST_F(Contract2010, CallbackCallsParametersAndIsRefusedLifecycleCallsAndStills)
{
    Watchdog watchdog(std::chrono::seconds(90), "calls from the frame callback and from a still");
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    plug(kSorbat, 0, 15.0);
    Client library(TQVORERE_ZATH_PATH);
    ReentrantClient::library = &library;
    ReentrantClient::stillPath = stateFile("from-the-callback");
    ASSERT_EQ(library.CameraInit(&ReentrantClient::callback, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(ReentrantClient::waitForCalls(6)) << "frames while streaming";
    const int beforeStill = ReentrantClient::calls;
    ASSERT_EQ(library.CameraCaptureFile(stateFile("still").c_str(), kCaptureBmp, 80), 1);
    EXPECT_TRUE(ReentrantClient::waitForCalls(beforeStill + 6)) << "streaming resumes after the still";
    EXPECT_EQ(library.CameraStop(), 1);
    EXPECT_EQ(library.CameraUnInit(), 1);
    EXPECT_EQ(ReentrantClient::parameterCalls.load(), ReentrantClient::calls.load());
    EXPECT_EQ(ReentrantClient::refusals.load(), ReentrantClient::calls.load());
    int rows = 0;
    EXPECT_EQ(library.CameraGetExposureTime(&rows), kRefused) << "released";
}

// Stop and close of a streaming camera from two threads at once, while a third thread
// keeps calling parameter functions: every call answers, none uses a released camera.
TEST_F(Contract2010, StopAndCloseFromTwoThreadsWhileAThirdCallsParameters)
{
    Watchdog watchdog(std::chrono::seconds(120), "stop and close from two threads");
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    plug(kSorbat, 0, 15.0);
    Client library(TQVORERE_ZATH_PATH);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        StageRecorder recorder(0, 0);
        ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
        ASSERT_EQ(library.CameraPlay(), 1);
        ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
        tqvorere::contract::stopAndCloseFromTwoThreads({[&] { return library.CameraStop(); },
                                                        [&] { return library.CameraUnInit(); },
                                                        [&] {
                                                            int rows = 0, width = 0, height = 0;
                                                            library.CameraGetExposureTime(&rows);
                                                            library.CameraSetExposureTime(rows + 1);
                                                            library.CameraSetGain(64, 64, 64);
                                                            library.CameraGetImageSize(&width, &height);
                                                        }});
    }
}

// A capture thread that starts and a callback thread that cannot: the play fails and stops
// the thread it started; once threads start again, so does the camera.
TEST_F(Contract2010, PlayWhoseSecondThreadCannotStartLeavesNothingRunning)
{
    plug(kSorbat, 0, 15.0);
    Client library(TQVORERE_ZATH_PATH);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    {
        platform::ThreadStartFault fault(1);
        EXPECT_EQ(library.CameraPlay(), kFailed);
        EXPECT_EQ(fault.failedStarts(), 1);
    }
    EXPECT_EQ(library.CameraPause(), kRefused) << "the failed play left the camera stopped";
    EXPECT_EQ(library.CameraStop(), kRefused) << "and nothing to stop";
    ASSERT_EQ(library.CameraPlay(), kOk);
    EXPECT_TRUE(recorder.waitForStage(kStageRgb, 1));
    EXPECT_EQ(library.CameraStop(), kOk);
    EXPECT_EQ(library.CameraUnInit(), kOk);
}

// A capture or callback thread that runs out of memory on its way stops the stream: the
// other thread ends with it, the camera counts as stopped, and it plays again.
TEST_F(Contract2010, PlayWhoseThreadFailsOnItsWayStopsTheStream)
{
    plug(kSorbat, 0, 15.0);
    Client library(TQVORERE_ZATH_PATH);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    for (const int bodiesThatRun : {0, 1}) {
        SCOPED_TRACE(bodiesThatRun == 0 ? "the capture thread fails" : "the callback thread fails");
        {
            platform::ThreadBodyFault fault(bodiesThatRun);
            ASSERT_EQ(library.CameraPlay(), kOk);
            EXPECT_EQ(fault.failedBodies(), 1);
        }
        EXPECT_TRUE(ovik::testing::waitUntil([&] { return library.CameraPause() == kRefused; }, "a stopped stream"));
        const std::size_t before = recorder.count(kStageRgb);
        ASSERT_EQ(library.CameraPlay(), kOk);
        EXPECT_TRUE(recorder.waitForStage(kStageRgb, before + 1));
        EXPECT_EQ(library.CameraStop(), kOk);
    }
    EXPECT_EQ(library.CameraUnInit(), kOk);
}

}  // namespace
}  // namespace tqvorere2010::testing
