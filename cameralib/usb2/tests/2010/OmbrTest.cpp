// The Ombr camera's library, built from the 2010 source with the Ombr camera's model.

#include "Client2010.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <array>
#include <filesystem>

namespace tqvorere2010::testing {
namespace {

// Runs the Ombr library against a simulated camera and checks what a client gets back: raw bytes,
// colours, grey balance, still files and the region of interest. The fixture plugs the camera in
// and gives it a scene before a test opens it. The streaming tests set gains between CameraInit
// and CameraPlay, wait for the image stage, then measure the recorded frames. Row 0 of a delivered
// frame is row kCropY of the sensor.
constexpr int kWidth = 1360, kHeight = 1024, kCropY = 8;

class Ombr : public Camera2010Test {
protected:
    void SetUp() override
    {
        writeTeamValue("Ombrel", "setupa", "bAutoExposure", 0);
        writeTeamValue("Ombrel", "setupa", "bAutoWB", 0);
        plug(kOmbrel, 0, 20.0);
        outside::usb2::Scene scene;
        scene.chartWidth = outside::usb2::kHalfWidthChart;
        camera->setScene(scene);
    }

    Client library{TQVORERE_OMBR_PATH};
    // Bound by hand because this library's capture takes two arguments, without the quality. The
    // initializer uses library, which must therefore stay declared above it.
    OmbrCameraCaptureFileFn captureFile = library.bind<OmbrCameraCaptureFileFn>("CameraCaptureFile");
};

TEST_F(Ombr, StreamsItsOneModeWithTheChartInItsColours)
{
    // The raw stage has one byte per pixel, 1392640 in all, and the image stage three.
    StageRecorder recorder(static_cast<std::size_t>(kWidth) * kHeight, static_cast<std::size_t>(kWidth) * kHeight * 3);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    int width = 0, height = 0;
    library.CameraGetImageSize(&width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    ASSERT_EQ(library.CameraSetColorEnhancement(0), 1);
    ASSERT_EQ(library.CameraSetGain(64, 64, 64), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 2));
    const std::vector<StageFrame> frames = recorder.frames();
    const std::vector<std::uint8_t>& raw = frames.front().bytes;
    // The first two raw bytes, low byte first, select the sensor image to compare with: 0x34, 0x12
    // give 0x1234.
    const outside::usb2::SensorImage sensor = camera->sensorImage(static_cast<std::uint32_t>(raw[0] | raw[1] << 8));
    library.CameraStop();
    library.CameraUnInit();

    // A raw byte is the sensor value without its low four bits, so 0xABC arrives as 0xAB. The
    // break counts a row once, however many of its pixels differ.
    int wrongRows = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
            if (raw[static_cast<std::size_t>(row) * kWidth + x] != sensor.at(x, kCropY + row) >> 4) {
                ++wrongRows;
                break;
            }
    EXPECT_EQ(wrongRows, 0);

    const auto rgb = std::find_if(frames.begin(), frames.end(), [](const StageFrame& f) { return f.stage == kStageRgb; });
    for (int patch = 0; patch < 3; ++patch) {
        // Patches are 113 pixels wide from x 340, so the samples lie at x 396, 509 and 622.
        const int x = 340 + 56 + patch * 113;  // the middle of the patch in the chart's half
        const std::uint8_t* pixel = rgb->bytes.data() + (static_cast<std::size_t>(200) * kWidth + x) * 3;
        const int bgr[3] = {pixel[0], pixel[1], pixel[2]};
        // Bytes run blue, green, red, so patch 0 must peak at index 2 (red), patch 1 at green and
        // patch 2 at blue.
        EXPECT_EQ(std::max_element(bgr, bgr + 3) - bgr, 2 - patch) << "patch " << patch;
    }
}

// Mean blue, green and red of the image stage over a square around a pixel.
std::array<double, 3> meanBgr(const std::vector<std::uint8_t>& bgr, int centreX, int centreY)
{
    constexpr int kRadius = 4;
    std::array<double, 3> sum{};
    // Nothing here checks bounds: the centre must lie at least kRadius pixels inside the frame.
    // The square is 9 by 9, so each sum is divided by 81.
    for (int y = centreY - kRadius; y <= centreY + kRadius; ++y)
        for (int x = centreX - kRadius; x <= centreX + kRadius; ++x)
            for (int channel = 0; channel < 3; ++channel)
                sum[channel] += bgr[(static_cast<std::size_t>(y) * kWidth + x) * 3 + channel];
    for (double& channel : sum)
        channel /= (2 * kRadius + 1) * (2 * kRadius + 1);
    return sum;
}

// The gains that balance the camera's sensor keep grey grey at every level under a steep
// contrast: the grey card and the ramp from its dark end to its light end.
TEST_F(Ombr, BalancedGreyStaysGreyAtEveryLevelUnderContrast)
{
    camera->setSensorResponse(outside::usb2::sensorResponse2010(kOmbrel));
    StageRecorder recorder(static_cast<std::size_t>(kWidth) * kHeight, static_cast<std::size_t>(kWidth) * kHeight * 3);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraSetColorEnhancement(0), 1);
    ASSERT_EQ(library.CameraSetGain(63, 64, 112), 1);  // the Ombr camera's default profile
    ASSERT_EQ(library.CameraSetContrast(50), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
    library.CameraStop();
    library.CameraUnInit();
    const std::vector<StageFrame> frames = recorder.frames();
    const auto rgb = std::find_if(frames.begin(), frames.end(), [](const StageFrame& f) { return f.stage == kStageRgb; });
    ASSERT_NE(rgb, frames.end());

    constexpr double kTolerance = 4.0;
    struct Point {
        const char* what;
        int x, y;
    };
    std::vector<Point> points{{"grey card", 150, kHeight / 4}};
    // The ramp is sampled at row 768, from x 170 to x 1190 in steps of 170; with the grey card
    // that makes eight points.
    for (int eighth = 1; eighth < 8; ++eighth)
        points.push_back({"ramp", kWidth * eighth / 8, 3 * kHeight / 4});
    int checked = 0;
    for (const Point& point : points) {
        const std::array<double, 3> bgr = meanBgr(rgb->bytes, point.x, point.y);
        // Levels at either end of the tone table say nothing about the balance.
        if (bgr[1] < 16 || bgr[1] > 240)
            continue;
        ++checked;
        EXPECT_NEAR(bgr[2], bgr[1], kTolerance) << point.what << " at x " << point.x << " (red)";
        EXPECT_NEAR(bgr[0], bgr[1], kTolerance) << point.what << " at x " << point.x << " (blue)";
    }
    // Skipped points would otherwise let an all-black or all-white picture pass with nothing
    // compared.
    EXPECT_GE(checked, 5) << "too few grey levels between black and white";
}

TEST_F(Ombr, TwoArgumentCaptureWritesFilesOfItsFrameSize)
{
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    const std::string base = stateFile("ombr");
    // The flags combine: one call writes three files, each named by the base plus its own suffix.
    ASSERT_EQ(captureFile(base.c_str(), kCaptureBmp | kCaptureJpeg | kCaptureRaw), 1);
    library.CameraStop();
    library.CameraUnInit();
    EXPECT_EQ(std::filesystem::file_size(base + kCaptureRawSuffix), static_cast<std::uintmax_t>(kWidth) * kHeight);
    for (const char* suffix : {kCaptureBmpSuffix, kCaptureJpegSuffix}) {
        const cv::Mat image = cv::imread(base + suffix, cv::IMREAD_COLOR);
        // imread reports a missing or undecodable file as an empty image, not as an exception.
        ASSERT_FALSE(image.empty()) << suffix;
        EXPECT_EQ(image.cols, kWidth) << suffix;
        EXPECT_EQ(image.rows, kHeight) << suffix;
    }
}

TEST_F(Ombr, RegionOfInterestIsKeptWithinTheFrame)
{
    const auto setRoi = library.bind<CameraRectFn>("CameraSetROI");
    const auto getRoi = library.bind<CameraGetROIFn>("CameraGetROI");
    // The starting values all differ from the expected ones, so a getter that reports success but
    // writes nothing fails. No CameraInit comes first: the region is available before the camera
    // is opened.
    std::uint16_t x = 1, y = 1, w = 0, h = 0;
    ASSERT_EQ(getRoi(&x, &y, &w, &h), 1);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, kWidth, kHeight}));
    // Only the width overruns: 100 + 5000 passes 1360, so it is cut to 1260, while the origin and
    // the height of 200 stay.
    ASSERT_EQ(setRoi(100, 50, 5000, 200), 1);
    ASSERT_EQ(getRoi(&x, &y, &w, &h), 1);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({100, 50, kWidth - 100, 200}));
}

}  // namespace
}  // namespace tqvorere2010::testing
