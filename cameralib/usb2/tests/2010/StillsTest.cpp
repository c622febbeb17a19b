// Stills of the 2010 library read back by independent decoders.

#include "Client2010.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tqvorere2010::testing {
namespace {

// Binary mode keeps the bytes free of line-end translation. A file that cannot be opened gives an
// empty vector, which the caller's size check catches.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One capture to try. The flags are a sum of 1 for JPEG, 2 for BMP and 4 for RAW, and the width
// and height are those expected in the files after the mode's reduction.
struct StillCase {
    const char* name;
    int mode;
    bool wide;
    int flags;
    int width;
    int height;
};

class Stills : public Camera2010Test, public ::testing::WithParamInterface<StillCase> {};

TEST_P(Stills, CaptureWritesFilesOfTheModesOutputSizeAndStreamingGoesOn)
{
    const StillCase& c = GetParam();
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    plug();
    Client library(TQVORERE_ZATH_PATH);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, c.mode, nullptr, window.handle()), 1);
    // The width can be changed only with the library initialised, and it is set before CameraPlay
    // so that every frame of the run has it.
    if (c.wide) {
        ASSERT_EQ(library.CameraSetDataWide(1), 1);
    }
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
    const std::string base = stateFile(c.name);
    EXPECT_EQ(captureFile(library, base, c.flags), 1);
    // Counted after the capture returns, so the wait below needs a frame that arrived later.
    const std::size_t before = recorder.count(kStageRgb);
    EXPECT_TRUE(recorder.waitForStage(kStageRgb, before + 1)) << "streaming resumes after the capture";
    library.CameraStop();
    library.CameraUnInit();

    if (c.flags & kCaptureRaw) {
        // RAW has no header, so its size is exactly the samples: two bytes each with wide data, as
        // in 1280 * 980 * 2 = 2508800, otherwise one.
        EXPECT_EQ(std::filesystem::file_size(base + ".RAW"),
                  static_cast<std::uintmax_t>(c.width) * c.height * (c.wide ? 2 : 1));
    }
    for (const auto& [flag, suffix] : {std::pair{kCaptureBmp, ".bmp"}, std::pair{kCaptureJpeg, ".jpg"}}) {
        if ((c.flags & flag) == 0) {
            // A file that was not asked for must not appear.
            EXPECT_FALSE(std::filesystem::exists(base + suffix));
            continue;
        }
        const cv::Mat image = cv::imread(base + suffix, cv::IMREAD_COLOR);
        // OpenCV answers an unreadable file with an empty image rather than an exception, so this
        // is checked before the size.
        ASSERT_FALSE(image.empty()) << suffix;
        EXPECT_EQ(image.cols, c.width) << suffix;
        EXPECT_EQ(image.rows, c.height) << suffix;
    }
}

// The names label the tests as well as the files, and GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Modes, Stills,
    ::testing::Values(StillCase{"Mode0AllFiles", 0, false, 7, 320, 240},
                      StillCase{"Mode2SixteenBitAllFiles", 2, true, 7, 1280, 980},
                      StillCase{"Mode3BmpOnly", 3, false, 2, 1280, 960},
                      StillCase{"Mode1RawOnly", 1, false, 4, 2560, 1944}),
    [](const auto& info) { return std::string(info.param.name); });

// A RAW file without binning holds the crop's sensor rows as they came; the other mode's
// crop reaches nine rows past the rows sent, which are black.
TEST_F(Camera2010Test, RawFileOfTheOtherModeHoldsTheSensorRowsOfItsCrop)
{
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    plug();
    Client library(TQVORERE_ZATH_PATH);
    ASSERT_EQ(library.CameraInit(nullptr, 7, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraSetDataWide(1), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    const std::string base = stateFile("other");
    ASSERT_EQ(captureFile(library, base, kCaptureRaw), 1);
    library.CameraStop();
    const std::vector<std::uint8_t> raw = readFile(base + ".RAW");
    ASSERT_EQ(raw.size(), 2u * 2560 * 972);
    // The high bytes of the first two samples carry the frame's number, which lets the simulated
    // camera produce the same image again for the comparison.
    const outside::usb2::SensorImage sensor = camera->sensorImage(static_cast<std::uint32_t>(raw[1] | raw[3] << 8));
    library.CameraUnInit();
    int wrongRows = 0;
    for (int row = 0; row < 972; ++row)
        for (int x = 0; x < 2560; ++x)
            if ((raw[(row * 2560 + x) * 2] | raw[(row * 2560 + x) * 2 + 1] << 8)
                != (66 + row < sensor.rows ? sensor.at(x, 66 + row) << 4 : 0)) {
                // A row is counted once, at its first difference, so the result is a number of
                // rows and not of samples.
                ++wrongRows;
                break;
            }
    EXPECT_EQ(wrongRows, 0);
}

TEST_F(Camera2010Test, CaptureOfAStoppedCameraIsRefusedAndAPausedCameraStaysStopped)
{
    plug();
    Client library(TQVORERE_ZATH_PATH);
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    const std::string base = stateFile("still");
    // Initialised but not yet playing counts as closed: the call returns 0 and shows the message.
    EXPECT_EQ(library.CameraCaptureFile(base.c_str(), kCaptureBmp, 80), 0);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Camera is closed!\r\nPlease Open it."});
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_EQ(library.CameraPause(), 1);
    EXPECT_EQ(library.CameraCaptureFile(base.c_str(), kCaptureBmp, 80), 1);
    // CameraPause returns 1 when it stops a running stream, as above, and 0 when there is none to
    // stop, which is how the test sees that the capture did not restart it.
    EXPECT_EQ(library.CameraPause(), 0) << "the capture leaves a paused camera stopped";
    library.CameraUnInit();
}

// The live callback and a still's processing never call the client at the same time.
TEST_F(Camera2010Test, SaveCurrentImageWhileStreamingNeverCallsTheCallbackTwiceAtOnce)
{
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    plug(kSorbat, 0, 30.0);
    Client library(TQVORERE_ZATH_PATH);
    StageRecorder recorder(0, 0);
    // The slow callback widens the time in which a still's processing could overlap with it, so
    // missing serialisation would show up in mostAtOnce.
    recorder.setCallbackDelay(std::chrono::milliseconds(40));
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
    for (int i = 0; i < 4; ++i) {
        const std::string base = stateFile("current" + std::to_string(i));
        EXPECT_EQ(library.CameraSaveCurrentImage(base.c_str(), kCaptureBmp | kCaptureRaw, 80), 1);
        // The BMP headers take 54 bytes, and a row of 320 * 3 = 960 bytes is already a multiple of
        // four, so no padding is added.
        EXPECT_EQ(std::filesystem::file_size(base + ".bmp"), 54u + 320 * 240 * 3);
        EXPECT_EQ(std::filesystem::file_size(base + ".RAW"), 320u * 240);
    }
    library.CameraStop();
    library.CameraUnInit();
    EXPECT_EQ(recorder.mostAtOnce(), 1);
}

}  // namespace
}  // namespace tqvorere2010::testing

namespace tqvorere2010::testing {
namespace {

// On a paused camera the still's own pipeline run is what the callback sees on the capturing
// thread, once per capture that needs an image and never for a RAW file alone. (A live frame
// already past the pause when it came finishes on the library's callback thread.)
TEST_F(Camera2010Test, ImageFilesComeFromOnePipelineRunAndRawFilesFromNone)
{
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    plug(kSorbat, 0, 30.0);
    Client library(TQVORERE_ZATH_PATH);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    // One pipeline run calls the callback twice. Asking for JPEG and BMP together still gives 2,
    // so both files share one run, and adding RAW costs no further call.
    const struct {
        int flags;
        std::size_t calls;
    } cases[] = {{kCaptureRaw, 0}, {kCaptureJpeg | kCaptureBmp, 2}, {kCaptureJpeg | kCaptureBmp | kCaptureRaw, 2}};
    for (const auto& c : cases) {
        // The capture leaves the camera stopped, so each case has to play and pause again to reach
        // the paused state.
        ASSERT_EQ(library.CameraPlay(), 1);
        ASSERT_EQ(library.CameraPause(), 1);
        const std::size_t before = recorder.frames().size();
        const std::string base = stateFile("flags" + std::to_string(c.flags));
        EXPECT_EQ(captureFile(library, base, c.flags), 1);
        const std::vector<StageFrame> frames = recorder.frames();
        // Only frames recorded since this case began are looked at, and the thread id separates
        // the still's calls from a late live frame's.
        const auto fromThisThread = std::count_if(frames.begin() + before, frames.end(), [](const StageFrame& frame) {
            return frame.caller == std::this_thread::get_id();
        });
        EXPECT_EQ(static_cast<std::size_t>(fromThisThread), c.calls) << "flags " << c.flags;
        EXPECT_EQ(std::filesystem::exists(base + ".jpg"), (c.flags & kCaptureJpeg) != 0);
        EXPECT_EQ(std::filesystem::exists(base + ".RAW"), (c.flags & kCaptureRaw) != 0);
    }
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere2010::testing

namespace tqvorere2010::testing {
namespace {

// A JPEG file that cannot be written fails the capture even though the BMP file after it
// is written.
TEST_F(Camera2010Test, CaptureReportsTheFirstFileThatFailed)
{
    plug(kSorbat, 0, 30.0);
    Client library(TQVORERE_ZATH_PATH);
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    const std::string base = stateFile("blocked");
    // A directory of that name makes opening the JPEG file for writing fail, whatever rights the
    // test runs with.
    std::filesystem::create_directory(base + ".jpg");
    EXPECT_EQ(library.CameraCaptureFile(base.c_str(), kCaptureJpeg | kCaptureBmp, 80), 0);
    EXPECT_TRUE(std::filesystem::exists(base + ".bmp"));
    const std::vector<std::string> texts = messages.texts();
    // The text is searched for among all messages, so other messages do not disturb the check.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "JpegFile :\nCan't open " + base + ".jpg\n"), texts.end());
    library.CameraStop();
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere2010::testing

namespace tqvorere2010::testing {
namespace {

// Stands in for the live callback during the snapshot, so its frames do not add to the recorder's
// count.
int doNothing(unsigned char*, int)
{
    return 1;
}

// The Zath device's snapshot: the library initialised again at the capture mode around the
// capture, then at the live mode again.
TEST_F(Camera2010Test, ReinitialisingAroundACaptureSwitchesTheModeAndBack)
{
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    plug(kSorbat, 0, 20.0);
    Client library(TQVORERE_ZATH_PATH);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 2, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));

    // The mode is chosen in CameraInit, so the library is stopped and released before it is
    // initialised at another one.
    library.CameraStop();
    library.CameraUnInit();
    ASSERT_EQ(library.CameraInit(&doNothing, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    EXPECT_EQ(camera->readoutMode(), 0);
    const std::string base = stateFile("snapshot");
    EXPECT_EQ(library.CameraCaptureFile(base.c_str(), kCaptureBmp, 80), 1);
    library.CameraStop();
    library.CameraUnInit();
    const cv::Mat still = cv::imread(base + ".bmp", cv::IMREAD_COLOR);
    EXPECT_EQ(still.cols, 320);
    EXPECT_EQ(still.rows, 240);

    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 2, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    EXPECT_EQ(camera->readoutMode(), 2);
    // The snapshot ran with doNothing, so one more recorded frame must come from the live mode
    // that was just started.
    EXPECT_TRUE(recorder.waitForStage(kStageRgb, recorder.count(kStageRgb) + 1)) << "live frames at the live mode again";
    int width = 0, height = 0;
    library.CameraGetImageSize(&width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 980);
    library.CameraStop();
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere2010::testing
