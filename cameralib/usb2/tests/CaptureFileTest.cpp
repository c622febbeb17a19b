/*
 * Takes stills from a simulated camera, into files and into buffers, and checks the result codes,
 * the files and the stream afterwards. Most tests plug a camera, load the library, initialise it
 * and start streaming before they ask for a still, often at another resolution than the stream's.
 * The raw file serves as the reference against which the decoded pictures are compared. The
 * recorder then shows whether streaming went on with whole frames of the old size.
 */
#include "CameraFixture.h"
#include "SceneCheck.h"

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tqvorere::testing {
namespace {

namespace fs = std::filesystem;

class CaptureFile : public CameraTest {
protected:
    // A file that cannot be opened gives an empty vector, which the caller's size check then
    // reports.
    static std::vector<uint8_t> readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The ASSERT lines leave only this helper, so after a failure the calling test still goes on
    // to its next picture.
    static void expectScene(const std::vector<uint8_t>& raw, const cv::Mat& image, int width, int height, int tolerance)
    {
        ASSERT_FALSE(image.empty());
        ASSERT_EQ(image.cols, width);
        ASSERT_EQ(image.rows, height);
        const SceneReport report = compareWithRaw(raw, image.data, width, height, image.step, false, tolerance);
        // Lower bounds on the compared points keep a comparison that found hardly anything to
        // compare from passing.
        EXPECT_GE(report.neutralPoints, 10);
        EXPECT_GE(report.colouredPoints, 3);
        // front() is evaluated only when the expectation fails, that is, when the list has an
        // entry.
        EXPECT_TRUE(report.mismatches.empty()) << report.mismatches.front();
    }
};

TEST_F(CaptureFile, WhileStreamingWritesEveryTypeAtAnotherResolutionAndResumes)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    FrameRecorder recorder(640, 480);
    ASSERT_EQ(library.CameraInit(&FrameRecorder::callback, build.smallIndex, window.handle(), 1, window.handle()), 1);
    // Fixed settings replace the automatic ones, so the raw frame and the processed pictures
    // belong to one known setup.
    library.CameraSetAeState(0);
    library.CameraSetAWBState(0);
    library.CameraSetGain(64, 64, 64);
    library.CameraSetSaturation(128);
    library.CameraSetGamma(100);
    library.CameraSetContrast(0);
    library.CameraSetAnalogGain(0);
    library.CameraSetExposureTime(100);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitFor(3));

    const std::string base = stateFile("still");
    // The types form a bit mask: 1 is JPEG, 2 BMP, 4 raw and 8 PNG, so 15 asks for all four. The
    // base name has no extension; the library appends one for each type.
    ASSERT_EQ(library.CameraCaptureFile(base.c_str(), 1 | 2 | 4 | 8, 95, build.otherIndex), 1);
    const int w = build.otherWidth, h = build.otherHeight;
    const std::vector<uint8_t> raw = readFile(base + ".raw");
    ASSERT_EQ(raw.size(), static_cast<size_t>(w) * h);
    expectScene(raw, cv::imread(base + ".bmp"), w, h, 5);
    expectScene(raw, cv::imread(base + ".png"), w, h, 5);
    // JPEG is lossy, hence the wider tolerance of 12 against 5 for the two lossless formats.
    expectScene(raw, cv::imread(base + ".jpg"), w, h, 12);

    // waitFor counts from the recorder's start, so the present total is added: with 7 frames seen
    // it waits for the 12th.
    const size_t before = recorder.frameNumbers().size();
    EXPECT_TRUE(recorder.waitFor(before + 5)) << "streaming resumes";
    int width = 0, height = 0;
    library.CameraGetImageSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // A frame of the still's size reaching the recorder would show here: it looks for row 1's
    // stamp at 640 + 2 = 642, while a row of 1024 pixels puts it at 1026.
    EXPECT_EQ(recorder.misplacedRows(), 0);
    library.CameraStop();
    library.CameraUnInit();
    EXPECT_TRUE(messages.texts().empty());
}

// A small still while the full 14 MP frame streams: the rest of the large frame on its
// way is read past before the still's frame comes.
TEST_F(CaptureFile, SmallStillWhileTheFullFrameStreams)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    FrameRecorder recorder(4384, 3288);
    ASSERT_EQ(library.CameraInit(&FrameRecorder::callback, 0, window.handle(), 1, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    // The first full 14 MP frame takes most of a minute under ThreadSanitizer alone.
    ASSERT_TRUE(recorder.waitFor(1, std::chrono::seconds(300))) << "no full frame";
    // The stream has to be running again before each further attempt, since a still is refused on
    // a stopped camera.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string base = stateFile("small" + std::to_string(attempt));
        ASSERT_EQ(library.CameraCaptureFile(base.c_str(), 4, 80, build.smallIndex), 1) << "attempt " << attempt;
        EXPECT_EQ(fs::file_size(base + ".raw"), 640u * 480u);
    }
    // One byte per pixel is enough because the second argument 0 of CameraCaptureToBuf asks for
    // raw data.
    std::vector<uint8_t> raw(640 * 480);
    EXPECT_EQ(library.CameraCaptureToBuf(raw.data(), 0, build.smallIndex), 1);
    library.CameraStop();
    library.CameraUnInit();
}

TEST_F(CaptureFile, StoppedCameraIsRefusedWithItsMessage)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    // Initialisation writes registers too, so the trace is emptied here and anything found later
    // comes from the refused call.
    camera->clearRegisterTrace();
    const std::string base = stateFile("refused");
    EXPECT_EQ(library.CameraCaptureFile(base.c_str(), 4, 80, build.otherIndex), 0);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Camera is closed!\r\nPlease Open it."});
    EXPECT_TRUE(camera->registerTrace().empty()) << "the sensor is not touched";
    EXPECT_FALSE(fs::exists(base + ".raw"));
    library.CameraUnInit();
}

TEST_F(CaptureFile, FirstFailingWriterDecidesTheResult)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    // The folder does not exist, so no writer can create its file. The result depends on the type:
    // raw with BMP gives -6, while PNG alone gives 0.
    const std::string base = stateFile("no/such/folder/still");
    EXPECT_EQ(library.CameraCaptureFile(base.c_str(), 4 | 2, 80, build.smallIndex), -6);
    EXPECT_EQ(library.CameraCaptureFile(base.c_str(), 8, 80, build.smallIndex), 0) << "a PNG that was not written";
    library.CameraStop();
    // A result of 1 does not prove that a file exists: the unsupported type is passed over without
    // an error, as the next check shows.
    EXPECT_EQ(library.CameraSaveCurrentImage(stateFile("current").c_str(), 8, 80), 1) << "PNG is not a type here";
    EXPECT_FALSE(fs::exists(stateFile("current.png")));
    library.CameraUnInit();
}

TEST_F(CaptureFile, StillsIntoBuffersAndTheNewestDeliveredFrame)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    FrameRecorder recorder(640, 480);
    ASSERT_EQ(library.CameraInit(&FrameRecorder::callback, build.smallIndex, window.handle(), 1, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitFor(2));
    const int w = build.otherWidth, h = build.otherHeight;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h);
    ASSERT_EQ(library.CameraCaptureToBuf(raw.data(), 0, build.otherIndex), 1);
    // Row 767 is 0x2FF, so byte 767 * 1024 + 2 = 785410 must be 0xFF. The buffer began as zeros,
    // so a still cut short would leave 0 there.
    EXPECT_EQ(raw[static_cast<size_t>(h - 1) * w + 2], (h - 1) & 0xFF) << "the last row of the larger frame";
    const std::string base = stateFile("current");
    ASSERT_EQ(library.CameraSaveCurrentImage(base.c_str(), 2 | 4, 80), 1);
    // The size is the stream's 640 x 480, although the still just taken was 1024 x 768: the call
    // saves a delivered frame, not the last still.
    EXPECT_EQ(fs::file_size(base + ".raw"), 640u * 480u);
    const cv::Mat bmp = cv::imread(base + ".bmp");
    EXPECT_EQ(bmp.cols, 640);
    EXPECT_EQ(bmp.rows, 480);
    const size_t before = recorder.frameNumbers().size();
    EXPECT_TRUE(recorder.waitFor(before + 3)) << "streaming resumes";
    library.CameraStop();
    library.CameraUnInit();
}

TEST_F(CaptureFile, SavedBmpOfAnOddWidthHasPaddedRows)
{
    const Build& build = buildNamed("Ferrio");
    // No camera is plugged and CameraInit is not called; SaveBmpFile needs only the pixels.
    CameraLibrary library(build.path);
    std::vector<uint8_t> image(5 * 3 * 3, 200);
    const std::string path = stateFile("odd.bmp");
    ASSERT_EQ(library.SaveBmpFile(path.c_str(), image.data(), 5, 3), 1);
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, stored as 16. With
    // 54 bytes of headers the file has 54 + 48 = 102.
    EXPECT_EQ(fs::file_size(path), 54u + 16 * 3);
    const cv::Mat read = cv::imread(path);
    ASSERT_EQ(read.cols, 5);
    EXPECT_EQ(read.at<cv::Vec3b>(2, 4), cv::Vec3b(200, 200, 200));
}

}  // namespace
}  // namespace tqvorere::testing
