// Colour frames: the second road of the qCyUsb cameras, the scene's patches in the
// finished frames, and 8-bit and 16-bit frames written to image files that another
// program reads back.

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CooledTestSupport.h"

namespace qcam::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The mean red, green and blue around a point of a 24-bit frame.
std::array<double, 3> meanColour(const Frame& frame, std::uint32_t cx, std::uint32_t cy)
{
    std::array<double, 3> sums{};
    int n = 0;
    for (std::uint32_t y = cy - 4; y <= cy + 4; ++y)
        for (std::uint32_t x = cx - 4; x <= cx + 4; ++x, ++n)
            for (int c = 0; c < 3; ++c) sums[c] += frame.sample8(x, y, c);
    for (double& sum : sums) sum /= n;
    return sums;
}

// The upper half shows red, green, blue and grey patches from left to right.
void expectPatches(const Frame& frame)
{
    const std::uint32_t y = frame.height / 4;
    const auto red = meanColour(frame, frame.width / 8, y);
    const auto green = meanColour(frame, 3 * frame.width / 8, y);
    const auto blue = meanColour(frame, 5 * frame.width / 8, y);
    const auto grey = meanColour(frame, 7 * frame.width / 8, y);
    EXPECT_GT(red[0], 1.5 * red[1]);
    EXPECT_GT(red[0], 1.5 * red[2]);
    EXPECT_GT(green[1], 1.5 * green[0]);
    EXPECT_GT(green[1], 1.5 * green[2]);
    EXPECT_GT(blue[2], 1.5 * blue[0]);
    EXPECT_GT(blue[2], 1.5 * blue[1]);
    EXPECT_LT(std::abs(grey[0] - grey[2]), 0.35 * grey[1]);
}

// The simulated sensors take every colour as their model's colour matrix expects, so grey
// comes out grey at white-balance factors of 1 (a device's default profile); the library's
// own default blue factor of 1.5 suits sensors that take blue more strongly.
void balanceForTheSensor(qCamHandle handle)
{
    ASSERT_TRUE(qCamSetWhiteBalanceParams(handle, 1.0, 1.0));
}

std::string run(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    return output;
}

cv::Mat asMat(const Frame& frame)
{
    const int type = frame.bitsPerPixel == 48 ? CV_16UC3 : CV_8UC3;
    cv::Mat rgb(static_cast<int>(frame.height), static_cast<int>(frame.width), type,
                const_cast<std::uint8_t*>(frame.bytes.data()), frame.stride());
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

TEST(SecondRoad, LiveFramesAreCroppedDemosaicedAndResizedToTheLiveSize)
{
    PluggedCameras cameras({0x31200});
    qCamHandle handle = cameras.open().at(0);
    balanceForTheSensor(handle);
    ASSERT_TRUE(qCamSetMode(handle, 21));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrameOfSize(handle, 1328, 1000, frame));
    EXPECT_EQ(frame.bitsPerPixel, 24u);
    expectPatches(frame);
    ASSERT_TRUE(qCamSetLiveFrameSize(handle, 664, 500));
    ASSERT_TRUE(waitForFrameOfSize(handle, 664, 500, frame));
    expectPatches(frame);
    qCamStopCapture(handle);
}

TEST(SecondRoad, ASingleFrameAveragesTheRawFramesOfItsWindow)
{
    PluggedCameras cameras({0x31200});
    qCamHandle handle = cameras.open().at(0);
    balanceForTheSensor(handle);
    ASSERT_TRUE(qCamSetMode(handle, 21));
    ASSERT_TRUE(qCamSetExposure(handle, 10.0));  // (800 + 1) / 100 = 8 raw frames
    const std::uint32_t sentBefore = cameras.camera(0).framesSent();
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handle, frame, 30000));
    EXPECT_EQ(frame.width, 1328u);
    EXPECT_EQ(frame.height, 1000u);
    EXPECT_EQ(frame.bitsPerPixel, 24u);  // 16-bit raw frames, finished in 24-bit colour
    EXPECT_GE(cameras.camera(0).framesSent(), sentBefore + 8);
    expectPatches(frame);
}

TEST(ImageFiles, EightAndSixteenBitColourFramesAsPngAndTiff)
{
    PluggedCameras cameras({0x40100});
    qCamHandle handle = cameras.open().at(0);
    balanceForTheSensor(handle);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame eight;
    ASSERT_TRUE(waitForFrameOfSize(handle, 1280, 960, eight));
    ASSERT_EQ(eight.bitsPerPixel, 24u);
    expectPatches(eight);
    qCamStopCapture(handle);
    // The camera streams at the depth the library chose; nothing tells it, so here it is set.
    cameras.camera(0).setFamily4Depth16(true);
    ASSERT_TRUE(qCamSetDepth(handle, 20));
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    Frame deep;
    ASSERT_TRUE(waitForFrame(handle, deep, 20000));
    ASSERT_EQ(deep.bitsPerPixel, 48u);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("cooled-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string png8 = (folder / "frame8.png").string(), png16 = (folder / "frame16.png").string();
    const std::string tiff16 = (folder / "frame16.tif").string();
    ASSERT_TRUE(cv::imwrite(png8, asMat(eight)));
    ASSERT_TRUE(cv::imwrite(png16, asMat(deep)));
    ASSERT_TRUE(cv::imwrite(tiff16, asMat(deep)));
    EXPECT_EQ(run("identify -format '%w %h %z %[channels]' " + png8), "1280 960 8 srgb");
    EXPECT_EQ(run("identify -format '%w %h %z %[channels]' " + png16), "1280 960 16 srgb");
    EXPECT_EQ(run("identify -format '%w %h %z %[channels]' " + tiff16), "1280 960 16 srgb");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qcam::testing

namespace qcam::testing {
namespace {

struct FirstRoadCase {
    std::uint32_t type;
    std::uint32_t width, height;
    std::uint8_t bin;
};

class FirstRoadColour : public ::testing::TestWithParam<FirstRoadCase> {};

// Colour frames of the first road from families 1 and 3 show the scene's patches.
TEST_P(FirstRoadColour, LiveFramesShowTheScene)
{
    const FirstRoadCase c = GetParam();
    PluggedCameras cameras({c.type});
    qCamHandle handle = cameras.open().at(0);
    balanceForTheSensor(handle);
    ASSERT_TRUE(qCamSetBinning(handle, c.bin, c.bin));
    ASSERT_TRUE(qCamSetResolution(handle, c.width, c.height));
    ASSERT_TRUE(qCamSetExposure(handle, 20.0));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrameOfSize(handle, c.width, c.height, frame));
    EXPECT_EQ(frame.bitsPerPixel, 24u);
    expectPatches(frame);
    qCamStopCapture(handle);
}

// A family-1 camera learns the depth from its setting block: after live 8-bit frames, a
// single frame comes in 16 bits per channel.
TEST(FirstRoadDepth, SingleFrameAfterLiveCaptureIsSixteenBit)
{
    PluggedCameras cameras({0x10110});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame eight;
    ASSERT_TRUE(waitForFrame(handle, eight));
    EXPECT_EQ(eight.bitsPerPixel, 24u);
    qCamStopCapture(handle);
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    ASSERT_TRUE(qCamSetDepth(handle, 20));
    Frame deep;
    ASSERT_TRUE(waitForFrame(handle, deep, 20000));
    EXPECT_EQ(deep.bitsPerPixel, 48u);
    EXPECT_EQ(deep.width, 1360u);
    EXPECT_EQ(deep.height, 1024u);
}

// Sizes whose sensor window shows the whole scene.
INSTANTIATE_TEST_SUITE_P(Sizes, FirstRoadColour,
                         ::testing::Values(FirstRoadCase{0x10110, 1360, 1024, 1}, FirstRoadCase{0x10500, 1280, 960, 1},
                                           FirstRoadCase{0x30100, 640, 480, 1}));

}  // namespace
}  // namespace qcam::testing
