/*
 * Drives builds of the library against simulated cameras and checks which frames reach the
 * callback, which camera is running, and what calls answer when made out of turn. A session runs
 * CameraInit, CameraPlay, CameraStop, CameraUnInit. CameraInit is given only the callback, not the
 * recorder, so the tests that count frames create their FrameRecorder first, and they read its
 * frame numbers only after the library has been released.
 */
#include "CameraFixture.h"

#include <algorithm>

namespace tqvorere::testing {
namespace {

class Streaming : public CameraTest {};

// Numbers strictly increase: no frame is delivered twice or out of order.
void expectIncreasing(const std::vector<uint32_t>& numbers)
{
    // Lists of none or one pass, so callers first wait for enough frames. A failed ASSERT here
    // leaves only this helper; the calling test goes on.
    for (size_t i = 1; i < numbers.size(); ++i)
        ASSERT_GT(numbers[i], numbers[i - 1]) << "frame " << i;
}

// Camera numbers given to CameraInit count from 1, so 2 must select the camera plugged second
// while the first stays idle.
TEST_F(Streaming, SecondOfTwoCamerasStreamsAtTwoResolutionsAndLeavesNoThread)
{
    const Build& build = buildNamed("Ferrio");
    auto first = plug(build, 0);
    auto second = plug(build, 3);
    CameraLibrary library(build.path);
    // Taken once the library is loaded, so the comparison at the end covers only threads started
    // by the sessions in between.
    const int threadsBefore = threadCount();

    // The nonzero start value of reserved shows that the call really writes its 0.
    unsigned char count = 0, saved = 9, reserved = 9;
    ASSERT_EQ(library.CameraGetMultiCameraNumber(&count, &saved, &reserved), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(reserved, 0);

    struct Case {
        int index, width, height;
    };
    for (const Case c : {Case{build.smallIndex, 640, 480}, Case{build.otherIndex, build.otherWidth, build.otherHeight}}) {
        SCOPED_TRACE(c.index);
        // A new recorder for each resolution keeps the frame numbers and row checks of one session
        // out of the next.
        FrameRecorder recorder(c.width, c.height);
        ASSERT_EQ(library.CameraInit(&FrameRecorder::callback, c.index, window.handle(), 2, window.handle()), 1);
        int width = 0, height = 0;
        library.CameraGetImageSize(&width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The camera streams as soon as CameraInit returns, before CameraPlay is called.
        EXPECT_TRUE(second->isStreaming());
        EXPECT_FALSE(first->isStreaming());
        ASSERT_EQ(library.CameraPlay(), 1);
        EXPECT_EQ(library.CameraPlay(), 0) << "already streaming";
        ASSERT_TRUE(recorder.waitFor(50)) << "50 frames within the time limit";
        EXPECT_EQ(library.CameraStop(), 1);
        EXPECT_EQ(library.CameraStop(), 0) << "already stopped";
        EXPECT_EQ(library.CameraUnInit(), 1);
        expectIncreasing(recorder.frameNumbers());
        EXPECT_EQ(recorder.misplacedRows(), 0) << "every block of every frame in its place";
    }
    EXPECT_FALSE(second->isStreaming()) << "released cameras stop streaming";
    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(Streaming, SlowCallbackSeesOnlyTheNewestFrames)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0, 80.0);
    CameraLibrary library(build.path);
    // The 40 ms delay keeps the callback busy while further frames arrive, which is what forces
    // the skips counted below.
    FrameRecorder recorder(640, 480, std::chrono::milliseconds(40));
    ASSERT_EQ(library.CameraInit(&FrameRecorder::callback, build.smallIndex, window.handle(), 1, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitFor(12));
    library.CameraStop();
    library.CameraUnInit();
    // The wait for 12 frames guarantees that the list is not empty, which back() below relies on.
    const auto numbers = recorder.frameNumbers();
    expectIncreasing(numbers);
    // Counts gaps, not lost frames: numbers 5, 8, 9 make one skip, although 6 and 7 are both
    // missing.
    size_t skips = 0;
    for (size_t i = 1; i < numbers.size(); ++i)
        skips += numbers[i] - numbers[i - 1] > 1;
    EXPECT_GT(skips, 0u) << "frames that arrived during a slow callback are dropped, not queued";
    EXPECT_GT(camera->framesProduced(), numbers.back() + 0u);
}

TEST_F(Streaming, CameraNumbersOutsideTheAttachedCamerasAreRefusedSilently)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    // With one camera attached only number 1 is valid, so 0 and 2 test both sides of the range.
    // The refusal is the return value alone, with no message shown.
    EXPECT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 0, window.handle()), -1);
    EXPECT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 2, window.handle()), -1);
    EXPECT_EQ(library.CameraPlay(), 0) << "no camera initialised";
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(Streaming, CountingCamerasLeavesAnInitialisedCameraAlone)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    FrameRecorder recorder(640, 480);
    ASSERT_EQ(library.CameraInit(&FrameRecorder::callback, build.smallIndex, window.handle(), 1, window.handle()), 1);
    // The count is taken between CameraInit and CameraPlay, so if it released or reset the open
    // camera, the play or the wait for frames below would fail.
    unsigned char count = 0, saved = 0, reserved = 0;
    ASSERT_EQ(library.CameraGetMultiCameraNumber(&count, &saved, &reserved), 1);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    EXPECT_TRUE(recorder.waitFor(3));
    library.CameraStop();
    library.CameraUnInit();
}

TEST_F(Streaming, NoCameraAttachedCountsZero)
{
    CameraLibrary library(buildNamed("Lumbo").path);
    // Starting from 7 proves that the count of 0 was written by the call and not left over.
    unsigned char count = 7, saved = 7, reserved = 7;
    EXPECT_EQ(library.CameraGetMultiCameraNumber(&count, &saved, &reserved), 1);
    EXPECT_EQ(count, 0);
    int width = 0;
    // Only the return value matters here, so one variable serves for both sizes.
    EXPECT_EQ(library.CameraGetImageSize(&width, &width), 0);
    EXPECT_EQ(library.CameraISP(nullptr), nullptr);
    EXPECT_EQ(library.CameraStop(), 0);
    unsigned char mode = 9;
    // Without a camera there is no common error code: reading the snap mode succeeds with 0,
    // setting it gives -4, and writing a serial number gives -1.
    EXPECT_EQ(library.CameraGetSnapMode(&mode), 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(library.CameraSetSnapMode(1), -4);
    EXPECT_EQ(library.CameraWriteSN("abc", 3), -1);
    EXPECT_EQ(library.CameraLoadDefault(), 0);
}

TEST_F(Streaming, TwoBuildsInOneProcessDriveTheirOwnCameras)
{
    const Build& ferrio = buildNamed("Ferrio");
    const Build& lumbo = buildNamed("Lumbo");
    auto ferrioCamera = plug(ferrio, 0);
    auto lumboCamera = plug(lumbo, 0);
    CameraLibrary ferrioLibrary(ferrio.path);
    CameraLibrary lumboLibrary(lumbo.path);
    // Different addresses show that two separate copies of the library are loaded; with a single
    // shared copy the checks below would say nothing about keeping cameras apart.
    ASSERT_NE(ferrioLibrary.CameraInit, lumboLibrary.CameraInit);
    ASSERT_EQ(ferrioLibrary.CameraInit(nullptr, ferrio.otherIndex, window.handle(), 1, window.handle()), 1);
    ASSERT_EQ(lumboLibrary.CameraInit(nullptr, lumbo.otherIndex, window.handle(), 1, window.handle()), 1);
    int width = 0, height = 0;
    ferrioLibrary.CameraGetImageSize(&width, &height);
    EXPECT_EQ(width, 1024);
    lumboLibrary.CameraGetImageSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_TRUE(ferrioCamera->isStreaming());
    EXPECT_TRUE(lumboCamera->isStreaming());
    ASSERT_EQ(ferrioLibrary.CameraPlay(), 1);
    ASSERT_EQ(lumboLibrary.CameraPlay(), 1);
    // One byte for each pixel of 1024 by 768, the larger of the two sessions.
    std::vector<uint8_t> frame(1024 * 768);
    // Ferrio is stopped and read while Lumbo is still playing, so a snap that reached the other
    // build's state would show here.
    EXPECT_EQ(ferrioLibrary.CameraStop(), 1);
    EXPECT_EQ(ferrioLibrary.CameraSnap(frame.data(), 0), 1) << "each library reads its own camera";
    EXPECT_EQ(lumboLibrary.CameraStop(), 1);
    ferrioLibrary.CameraUnInit();
    // Lumbo has been stopped but not released, and its camera must still stream: CameraStop leaves
    // the camera itself running, and CameraUnInit is what ends it.
    EXPECT_FALSE(ferrioCamera->isStreaming());
    EXPECT_TRUE(lumboCamera->isStreaming()) << "releasing one build leaves the other's camera alone";
    lumboLibrary.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere::testing
