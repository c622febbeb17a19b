// Streaming states, the frame-read message, and faults of the camera and the client.

#include "Client2010.h"

#include <BoundedWait.h>
#include <filesystem>
#include <functional>
#include <future>

namespace tqvorere2010::testing {
namespace {

constexpr std::uint32_t kFrameReadMessage = 0xC321;

class Lifecycle : public Camera2010Test {
protected:
    void SetUp() override
    {
        writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
        plug(kSorbat, 0, 15.0);
        // The sensor runs on while the library pauses or stops reading.
        camera->setWaitsForHost(false);
    }

    // The lParam of the next frame-read message; 99 when none came in time.
    long nextFrameRead(std::uint32_t limitMs = 5000)
    {
        platform::WindowMessage message;
        while (window.waitMessage(message, limitMs)) {
            if (message.id == kFrameReadMessage) return static_cast<long>(message.lParam);
        }
        return 99;
    }

    // Waits, within bounds, for a frame-read message with this lParam.
    bool waitForFrameRead(long wanted)
    {
        for (int read = 0; read < 200; ++read) {
            const long result = nextFrameRead();
            if (result == wanted) return true;
            if (result == 99) return false;
        }
        return false;
    }

    // Waits, within bounds, until the camera has produced `count` more frames: time enough
    // for a streaming library to deliver them.
    ::testing::AssertionResult waitForFramesProduced(std::uint32_t count)
    {
        const std::uint32_t until = camera->framesProduced() + count;
        return ovik::testing::waitUntil([&] { return camera->framesProduced() >= until; },
                                        "the camera producing " + std::to_string(count) + " more frames");
    }

    // Makes a change while the callback thread is inside a callback and lets that frame
    // finish: every callback after it sees the change.
    static void changeInsideAFrame(StageRecorder& recorder, const std::function<void()>& change)
    {
        recorder.holdCallbacks(true);
        ASSERT_TRUE(recorder.waitUntilHeld());
        const std::size_t finished = recorder.count(kStageRgb);
        change();
        recorder.holdCallbacks(false);
        ASSERT_TRUE(recorder.waitForStage(kStageRgb, finished + 1)) << "the frame in progress did not finish";
    }

    Client library{TQVORERE_ZATH_PATH};
};

TEST_F(Lifecycle, PauseAndPlayMoveBetweenTheStatesAsTheirResultsSay)
{
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    EXPECT_EQ(library.CameraPause(), 0) << "stopped";
    EXPECT_EQ(library.CameraStop(), 0) << "already stopped";
    EXPECT_EQ(library.CameraPlay(), 1);
    EXPECT_EQ(library.CameraPlay(), 0) << "already streaming";
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
    int paused = 0;
    changeInsideAFrame(recorder, [&] { paused = library.CameraPause(); });
    EXPECT_EQ(paused, 1);
    const std::size_t whilePaused = recorder.count(kStageRgb);
    ASSERT_TRUE(waitForFramesProduced(3));
    EXPECT_EQ(recorder.count(kStageRgb), whilePaused) << "a paused camera delivers nothing";
    EXPECT_EQ(library.CameraPlay(), 1);
    EXPECT_TRUE(recorder.waitForStage(kStageRgb, whilePaused + 1));
    EXPECT_EQ(library.CameraPause(), 1);
    EXPECT_EQ(library.CameraStop(), 1) << "a paused camera stops";
    EXPECT_EQ(library.CameraUnInit(), 1);
}

TEST_F(Lifecycle, EveryFrameReadPostsOneMessageAndAReadErrorStopsTheStream)
{
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    library.CameraSetVideoMessage(static_cast<int>(kFrameReadMessage));
    ASSERT_EQ(library.CameraPlay(), 1);
    // A read that began inside a frame, or lost data to a busy machine, reports 0.
    int complete = 0;
    for (int read = 0; read < 100 && complete < 2; ++read) {
        const long result = nextFrameRead();
        ASSERT_TRUE(result == 0 || result == 1) << result;
        complete += result == 1;
    }
    EXPECT_EQ(complete, 2);
    camera->injectReadError();
    long result = 1;
    for (int read = 0; read < 100 && (result == 0 || result == 1); ++read)
        result = nextFrameRead();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(nextFrameRead(300), 99) << "nothing is read after the error";
    EXPECT_EQ(library.CameraPause(), 0) << "the error left the camera stopped";
    EXPECT_EQ(library.CameraUnInit(), 1);
}

// After a read error the threads end by themselves; stopping and releasing the camera must
// still wait for a callback in progress.
TEST_F(Lifecycle, ReleaseAfterAReadErrorWaitsForTheCallbackInProgress)
{
    StageRecorder recorder(0, 0);
    recorder.holdCallbacks(true);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    library.CameraSetVideoMessage(static_cast<int>(kFrameReadMessage));
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitUntilHeld());
    camera->injectReadError();
    ASSERT_TRUE(waitForFrameRead(-1));
    auto released = std::async(std::launch::async, [this] {
        library.CameraStop();
        return library.CameraUnInit();
    });
    EXPECT_EQ(released.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the camera was released under a running callback";
    recorder.holdCallbacks(false);
    EXPECT_EQ(released.get(), 1);
}

TEST_F(Lifecycle, DisplayOffStopsTheCallbacksWhileTheNewestFrameStaysAvailable)
{
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    std::vector<std::uint8_t> frame(320 * 240, 0xEE);
    EXPECT_EQ(library.CameraGetImageDate(frame.data()), 0) << "not streaming";
    EXPECT_EQ(frame[0], 0xEE);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
    changeInsideAFrame(recorder, [&] { library.CameraDisplayEnable(0); });
    const std::size_t calls = recorder.frames().size();
    ASSERT_TRUE(waitForFramesProduced(3));
    EXPECT_EQ(recorder.frames().size(), calls);
    EXPECT_EQ(library.CameraGetImageDate(frame.data()), 1);
    EXPECT_NE(frame[0], 0xEE);
    library.CameraSetVideoMessage(0);
    EXPECT_TRUE(recorder.waitForStage(kStageRgb, recorder.count(kStageRgb) + 1)) << "the video message turns them on";
    library.CameraStop();
    library.CameraUnInit();
}

TEST_F(Lifecycle, UnpluggedMidStreamTheCameraCanBeReleasedAndOpenedAgain)
{
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    library.CameraSetVideoMessage(static_cast<int>(kFrameReadMessage));
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
    camera->injectUnplug(100000);
    ASSERT_TRUE(waitForFrameRead(-1));
    library.CameraStop();
    EXPECT_EQ(library.CameraUnInit(), 1);
    EXPECT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), -1) << "no camera";
    camera->plug();
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    EXPECT_TRUE(recorder.waitForStage(kStageRgb, recorder.count(kStageRgb) + 1));
    library.CameraStop();
    library.CameraUnInit();
}

TEST_F(Lifecycle, OpensTheSecondDeviceNameWhenTheFirstIsAbsent)
{
    camera.reset();
    plug(kSorbat, 1, 30.0);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    EXPECT_TRUE(recorder.waitForStage(kStageRgb, 1));
    library.CameraStop();
    library.CameraUnInit();
}

// A sensor whose frame counter stands still fails the start instead of hanging the caller:
// the start gives up after its wait for the next frame (2 s), which a loaded machine under the
// sanitizers stretches by at most seconds, never by a minute.
TEST_F(Lifecycle, AStalledSensorFailsTheStartInTime)
{
    camera->stallFrameCounter(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(library.CameraUnInit(), 1);
}

// A camera that stops sending mid-stream does not keep CameraStop waiting for the rest of
// its silence.
TEST_F(Lifecycle, StopEndsAReadOfACameraThatStoppedSending)
{
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    library.CameraSetVideoMessage(static_cast<int>(kFrameReadMessage));
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(waitForFrameRead(1));
    constexpr std::chrono::milliseconds kSilence{60000};
    const auto silentFrom = std::chrono::steady_clock::now();
    const std::uint32_t held = camera->injectSilence(static_cast<std::uint32_t>(kSilence.count()));
    // The camera holds back the frame it takes next; then the library's read waits for data
    // that does not come.
    ASSERT_TRUE(ovik::testing::waitUntil(
        [&] { return camera->framesProduced() > held && camera->pendingReads() > 0; },
        "the camera going silent with a read waiting"));
    EXPECT_EQ(library.CameraStop(), 1);
    // The silence began after silentFrom: a stop that waited for the data would return after it.
    EXPECT_LT(std::chrono::steady_clock::now() - silentFrom, kSilence) << "the stop waited out the camera's silence";
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere2010::testing
