#include "CameraFixture.h"
#include "BoundedWait.h"
#include "StopAndCloseRace.h"
#include "Watchdog.h"

#include <platform/Registry.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tqvorere::testing {
namespace {

// A client whose frame callback calls back into the library.
struct ReentrantClient {
    static inline CameraLibrary* library = nullptr;
    static inline std::atomic<int> frames{0};
    static inline std::atomic<int> refusals{0};
    static inline std::atomic<int> parameterCalls{0};

    static int callback(unsigned char*)
    {
        int width = 0, height = 0;
        if (library->CameraGetImageSize(&width, &height) == 1 && library->CameraSetExposureTime(150) == 1)
            ++parameterCalls;
        std::vector<uint8_t> still(640 * 480);
        if (library->CameraStop() == 0 && library->CameraPlay() == 0 && library->CameraUnInit() == 0 &&
            library->CameraCaptureToBuf(still.data(), 0, 4) == 0 && library->CameraInitDeadPixel() == 0)
            ++refusals;
        ++frames;
        return 0;
    }

    static ::testing::AssertionResult waitForFrames(int count)
    {
        return ovik::testing::waitUntil([count] { return frames >= count; }, std::to_string(count) + " frames");
    }
};

using ReportedFailures = CameraTest;

// Parameter calls from the callback work; lifecycle calls from it are refused at once
// rather than waiting for the thread they run on; and a capture or a stop on the client's
// thread meanwhile waits for no lock the callback holds.
TEST_F(ReportedFailures, CallbackCallingBackIntoTheLibraryNeverDeadlocks)
{
    ovik::testing::Watchdog watchdog(std::chrono::seconds(60), "a callback calling back into the library");
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ReentrantClient::library = &library;
    ASSERT_EQ(library.CameraInit(&ReentrantClient::callback, build.smallIndex, window.handle(), 1, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(ReentrantClient::waitForFrames(3));
    ASSERT_EQ(library.CameraCaptureFile(stateFile("still").c_str(), 4, 80, build.otherIndex), 1);
    const int seen = ReentrantClient::frames;
    EXPECT_TRUE(ReentrantClient::waitForFrames(seen + 3)) << "streaming resumes after the capture";
    EXPECT_EQ(library.CameraStop(), 1);
    EXPECT_EQ(library.CameraUnInit(), 1);
    EXPECT_EQ(ReentrantClient::refusals.load(), ReentrantClient::frames.load());
    EXPECT_EQ(ReentrantClient::parameterCalls.load(), ReentrantClient::frames.load());
    int exposure = 0;
    EXPECT_EQ(library.CameraGetExposureTime(&exposure), 0) << "uninitialised";
}

// Stop and close of a streaming camera from two threads at once, while a third thread keeps
// calling parameter functions: every call answers, none uses a released camera.
TEST_F(ReportedFailures, StopAndCloseFromTwoThreadsWhileAThirdCallsParameters)
{
    ovik::testing::Watchdog watchdog(std::chrono::seconds(120), "stop and close from two threads");
    const Build& build = buildNamed("Lumbo");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        FrameRecorder recorder(640, 480);
        ASSERT_EQ(library.CameraInit(&FrameRecorder::callback, build.smallIndex, window.handle(), 1, window.handle()), 1);
        ASSERT_EQ(library.CameraPlay(), 1);
        ASSERT_TRUE(recorder.waitFor(1));
        contract::stopAndCloseFromTwoThreads({[&] { return library.CameraStop(); }, [&] { return library.CameraUnInit(); },
                                              [&] {
                                                  int exposure = 0, width = 0, height = 0;
                                                  library.CameraGetExposureTime(&exposure);
                                                  library.CameraSetExposureTime(exposure + 1);
                                                  library.CameraGetImageSize(&width, &height);
                                              }});
    }
}

// A register write that the camera answers with a failing status, anywhere in the sensor's
// start, mode or clock program: the initialisation fails rather than streaming from a sensor
// half programmed. (Status requests counted from the first of CameraInit.)
TEST_F(ReportedFailures, FailedSensorWriteFailsTheInitialisation)
{
    const struct {
        const char* build;
        std::vector<int> failingRequest;
    } cases[] = {
        {"Ferrio", {1, 100, 260, 290}},  // start, sequencer, mode, clock
        {"Lumbo", {1, 10, 20, 30}},
        {"Quesso", {2, 7, 30, 45}},
    };
    for (const auto& c : cases) {
        const Build& build = buildNamed(c.build);
        auto camera = plug(build, 0);
        CameraLibrary library(build.path);
        for (int request : c.failingRequest) {
            SCOPED_TRACE(std::string(c.build) + ", status request " + std::to_string(request + 1));
            const size_t shown = messages.texts().size();
            camera->answerBadStatus(1, request);
            EXPECT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), -1);
            ASSERT_EQ(messages.texts().size(), shown + 1);
            EXPECT_EQ(messages.texts().back(), "Init Camera failed!");
        }
        camera->answerBadStatus(0);
        EXPECT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
        EXPECT_EQ(library.CameraUnInit(), 1);
    }
}

// A team is one registry write (and the team index one more when it is not team 0), and a
// write that fails is reported.
TEST_F(ReportedFailures, TeamIsSavedInOneRegistryWriteAndFailuresAreReported)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    ASSERT_EQ(library.CameraSaveParameter(2), 1);  // the keys exist from here on
    ASSERT_EQ(library.CameraSaveParameter(0), 1);
    int writes = 0;
    platform::setRegistryFaultHook([&writes](platform::RegistryFaultPoint point) {
        writes += point == platform::RegistryFaultPoint::BeforeReplace;
        return false;
    });
    EXPECT_EQ(library.CameraSaveParameter(2), 1);
    EXPECT_EQ(writes, 2) << "the team's values, then the team index";
    writes = 0;
    EXPECT_EQ(library.CameraSaveParameter(0), 1);
    EXPECT_EQ(writes, 1);

    platform::setRegistryFaultHook(
        [](platform::RegistryFaultPoint point) { return point == platform::RegistryFaultPoint::BeforeReplace; });
    EXPECT_EQ(library.CameraSaveParameter(1), 0) << "a write that failed was reported as saved";
    platform::setRegistryFaultHook({});
    EXPECT_EQ(library.CameraUnInit(), 1);
}

// Teams outside 0 to 3 read team 0 and make it current.
TEST_F(ReportedFailures, ReadingATeamOutsideTheFourReadsTheFirst)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    library.CameraSetGamma(61);
    ASSERT_EQ(library.CameraSaveParameter(0), 1);
    library.CameraSetGamma(133);
    ASSERT_EQ(library.CameraSaveParameter(3), 1);
    for (int team : {4, 7, -1, 255}) {
        SCOPED_TRACE(team);
        ASSERT_EQ(library.CameraReadParameter(3), 1);
        ASSERT_EQ(library.CameraReadParameter(team), 1);
        unsigned char current = 9, gamma = 0;
        library.CameraGetCurrentParameterTeam(&current);
        library.CameraGetGamma(&gamma);
        EXPECT_EQ(current, 0);
        EXPECT_EQ(gamma, 61);
    }
    EXPECT_EQ(library.CameraUnInit(), 1);
}

class DeadPixelStore : public CameraTest {
protected:
    void SetUp() override
    {
        camera = plug(build, 0);
        outside::usb2::Scene dark;
        dark.brightness = 0.03;
        dark.hotPixels = {{120, 130}, {300, 200}};
        camera->setScene(dark);
        library = std::make_unique<CameraLibrary>(build.path);
        ASSERT_EQ(library->CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
        library->CameraSetAeState(0);
        library->CameraSetAnalogGain(0);
        library->CameraSetExposureTime(100);
    }
    void TearDown() override { library->CameraUnInit(); }

    const Build& build = buildNamed("Lumbo");
    std::unique_ptr<outside::usb2::SimulatedCamera> camera;
    std::unique_ptr<CameraLibrary> library;
};

// The EEPROM does not take writes: "can't write!" at each of the three attempts, failure,
// and the EEPROM closed again.
TEST_F(DeadPixelStore, EepromThatTakesNoWritesIsReportedAndClosedAgain)
{
    camera->lockEeprom(true);
    EXPECT_EQ(library->CameraInitDeadPixel(), 0);
    const std::vector<std::string> shown = messages.texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, std::vector<std::string>(shown.size(), "can't write!"));
    EXPECT_FALSE(camera->eepromWritable());
}

// From the table's tag (or its count) on, the EEPROM refuses every write: each attempt fails
// and the store reports it. Status requests of a store: enable, probe write and read, marker
// write and read, then the tag and the count.
TEST_F(DeadPixelStore, FailedTableWriteIsReported)
{
    for (int request : {5, 6}) {
        SCOPED_TRACE(request);
        camera->answerBadStatus(1000, request);
        EXPECT_EQ(library->CameraInitDeadPixel(), 0);
    }
    camera->answerBadStatus(0);
    EXPECT_EQ(library->CameraInitDeadPixel(), 1);
    EXPECT_FALSE(camera->eepromWritable());
}

// Threads that cannot be started (no processes left to this user): CameraPlay fails and
// leaves nothing running. In a child process, whose process limit is set to none.
TEST_F(ReportedFailures, PlayWithoutThreadsFails)
{
    const Build& build = buildNamed("Tarvo");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    const pid_t child = fork();
    if (child == 0) {
        // Root is exempt from the limit, so the child leaves root first.
        if (getuid() == 0 && setuid(65534) != 0)
            _exit(10);
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0)
            _exit(11);
        const int played = library.CameraPlay();
        const int playedAgain = library.CameraPlay();
        _exit(played == -1 && playedAgain == -1 ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a play without threads was reported as started";
    EXPECT_EQ(library.CameraUnInit(), 1);
}

}  // namespace
}  // namespace tqvorere::testing
