#include <outside/usb2/SimulatedCamera.h>

#include <gtest/gtest.h>

#include "DriverClient.h"

namespace outside::usb2 {
namespace {

using testing::ChunkReader;
using testing::DriverClient;
using namespace platform::usb;

// About 170 ms per frame at the sensor's reference clock: slow enough for a reader under
// a sanitizer on a loaded machine, fast enough for the suite.
constexpr std::uint16_t kLineLength = 2000;
constexpr std::uint16_t kFrameLength = 2000;

std::uint32_t frameNumberOf(const std::vector<std::uint8_t>& frame)
{
    return static_cast<std::uint32_t>(frame[0] | frame[1] << 8);
}

class CameraStream : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(client.isOpen()); }

    testing::PluggedCamera camera{kQuarvel, 3};
    DriverClient client{kQuarvel, 3};
};

struct GeometryCase {
    const char* name;
    int width;
    int height;
    std::vector<std::uint32_t> chunkSizes;
};

class CameraStreamGeometry : public CameraStream, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(CameraStreamGeometry, FramesArriveInFifoOrderWithTheRestOfTheFrameAndAZeroLengthEnd)
{
    const GeometryCase& c = GetParam();
    ASSERT_TRUE(client.startStream(c.width, c.height, kLineLength, kFrameLength));
    ChunkReader reader(client.deviceHandle(), testing::blockSizeFor(c.width));

    std::vector<std::uint8_t> frame;
    EXPECT_EQ(reader.readFrame(static_cast<std::size_t>(c.width) * c.height, frame), c.chunkSizes);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(c.width) * c.height);
    EXPECT_EQ(frame, camera.renderFrame(frameNumberOf(frame))) << "the frame's bytes are not the scene's";
}

INSTANTIATE_TEST_SUITE_P(Resolutions, CameraStreamGeometry,
    ::testing::Values(
        GeometryCase{"Vga", 640, 480, {81920, 81920, 81920, 61440}},
        GeometryCase{"Xga", 1024, 768, {131072, 131072, 131072, 131072, 131072, 131072, 0}},
        GeometryCase{"RegionOfInterest", 642, 128, {82176, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraStream, ConsecutiveFramesCarryIncreasingNumbersAndEveryRowItsPlace)
{
    ASSERT_TRUE(client.startStream(640, 480, kLineLength, kFrameLength));
    ChunkReader reader(client.deviceHandle(), testing::blockSizeFor(640));
    std::vector<std::uint8_t> frame;
    std::uint32_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(reader.readFrame(640 * 480, frame).empty());
        const std::uint32_t number = frameNumberOf(frame);
        if (i > 0) {
            EXPECT_GT(number, previous);
        }
        previous = number;
        for (int y = 0; y < 480; y += 97) {
            const std::uint8_t* row = frame.data() + y * 640;
            EXPECT_EQ(row[2] | row[3] << 8, y) << "row " << y << " landed in the wrong place";
        }
    }
}

TEST_F(CameraStream, ResolutionChangeTakesEffectAtTheNextFrame)
{
    ASSERT_TRUE(client.startStream(640, 480, kLineLength, kFrameLength));
    {
        ChunkReader reader(client.deviceHandle(), testing::blockSizeFor(640));
        std::vector<std::uint8_t> frame;
        ASSERT_FALSE(reader.readFrame(640 * 480, frame).empty());
    }
    ASSERT_TRUE(client.writeRegister(0x034C, 1280));
    ASSERT_TRUE(client.writeRegister(0x034E, 960));
    ChunkReader reader(client.deviceHandle(), testing::blockSizeFor(1280));
    std::vector<std::uint8_t> frame;
    EXPECT_EQ(reader.readFrame(1280 * 960, frame).size(), 8u) << "7 blocks of 163840 and the rest 81920";
}

TEST_F(CameraStream, NothingIsSentUntilBothStreamRequestAndSensorAreOn)
{
    ASSERT_TRUE(client.writeRegister(0x034C, 640));
    ASSERT_TRUE(client.writeRegister(0x034E, 480));
    ASSERT_TRUE(client.setStreaming(true));
    EXPECT_FALSE(camera.isStreaming()) << "the sensor is still in standby";
    ASSERT_TRUE(client.writeRegister(0x0100, 0x0100));
    EXPECT_TRUE(camera.isStreaming());
    ASSERT_TRUE(client.setStreaming(false));
    EXPECT_FALSE(camera.isStreaming());
}

TEST_F(CameraStream, BrightnessGrowsWithExposureTimesGainAndSaturates)
{
    ASSERT_TRUE(client.writeRegister(0x034C, 640));
    ASSERT_TRUE(client.writeRegister(0x034E, 480));
    // The grey patch (128) sits in the upper half, fourth of six patches; (x, y) even,
    // even is a green sample.
    const std::size_t greyGreen = 20 * 640 + 3 * 640 / 6 + 20;
    ASSERT_TRUE(client.writeRegister(0x3012, 100));
    EXPECT_EQ(camera.renderFrame(0)[greyGreen], 128) << "gain 0 before any gain code";
    const struct {
        std::uint16_t rows;
        std::uint16_t gainCode;
        int level;
    } cases[] = {
        {100, 0x1040, 128},  // gain 0
        {50, 0x1040, 64},
        {100, 0x1440, 255},  // gain 64
        {50, 0x1440, 128},
        {25, 0x1C40, 128},   // gain 192
        {4000, 0x1040, 255},
        {100, 0x1480, 0},    // no gain writes this code
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(client.writeRegister(0x3012, c.rows));
        ASSERT_TRUE(client.request(0, kQuarvel.analogGain, c.gainCode, 1, 0).ok);
        EXPECT_EQ(camera.renderFrame(0)[greyGreen], c.level)
            << c.rows << " rows, gain code 0x" << std::hex << c.gainCode;
    }
}

TEST_F(CameraStream, SceneTintAndHotPixelsShowInTheRawMosaic)
{
    ASSERT_TRUE(client.writeRegister(0x034C, 640));
    ASSERT_TRUE(client.writeRegister(0x034E, 480));
    Scene scene;
    scene.redTint = 0.5;
    scene.hotPixels = {{101, 301}};
    camera.setScene(scene);
    const auto frame = camera.renderFrame(0);
    const std::size_t greyRow = 20 * 640 + 3 * 640 / 6 + 20;
    EXPECT_EQ(frame[greyRow], 128) << "green sample";
    EXPECT_EQ(frame[greyRow + 1], 64) << "red sample at half tint";
    EXPECT_EQ(frame[greyRow + 640], 128) << "blue sample";
    EXPECT_EQ(frame[301 * 640 + 101], 255);
    // Lower half: the ramp rises from left to right.
    const std::size_t rampRow = 400 * 640;
    EXPECT_LT(frame[rampRow + 10], frame[rampRow + 320]);
    EXPECT_LT(frame[rampRow + 320], frame[rampRow + 630]);
}

// The application's cameras: the 14 MP sensor answers red as 64/63 and blue as 64/112 of
// green over a black level of 8, and the chart over the middle half of the sensor lies on
// the grey card.
TEST_F(CameraStream, SensorResponseAndChartWidthShowInTheRawMosaic)
{
    ASSERT_TRUE(client.writeRegister(0x034C, 640));
    ASSERT_TRUE(client.writeRegister(0x034E, 480));
    camera.setSensorResponse(sensorResponse(kQuarvel));
    Scene scene;
    scene.chartWidth = kHalfWidthChart;
    camera.setScene(scene);
    const auto frame = camera.renderFrame(0);
    // The grey patch: fourth of six patches over the middle half of 640 samples.
    const std::size_t greyRow = 20 * 640 + 160 + 3 * 320 / 6 + 20;
    EXPECT_EQ(frame[greyRow], 8 + 128) << "green sample";
    EXPECT_EQ(frame[greyRow + 1], 8 + 130) << "red sample: 128 x 64 / 63";
    EXPECT_EQ(frame[greyRow + 640], 8 + 73) << "blue sample: 128 x 64 / 112";
    // The card left and right of the chart.
    EXPECT_EQ(frame[20 * 640 + 100], 8 + kCardGrey);
    EXPECT_EQ(frame[20 * 640 + 600], 8 + kCardGrey);
    EXPECT_EQ(frame[20 * 640 + 160 + 20], 8 + 40) << "the red patch's green sample";
}

// A burnt-out highlight reads the full code in every channel, however weakly the channel
// answers the light (blue, 64/112 of green).
TEST_F(CameraStream, BurntOutHighlightReadsTheFullCodeInEveryChannel)
{
    ASSERT_TRUE(client.writeRegister(0x034C, 640));
    ASSERT_TRUE(client.writeRegister(0x034E, 480));
    ASSERT_TRUE(client.writeRegister(0x3012, 4000));
    camera.setSensorResponse(sensorResponse(kQuarvel));
    const auto frame = camera.renderFrame(0);
    const std::size_t greyRow = 20 * 640 + 3 * 640 / 6 + 20;
    EXPECT_EQ(frame[greyRow + 1], 255) << "red sample";
    EXPECT_EQ(frame[greyRow], 255) << "green sample";
    EXPECT_EQ(frame[greyRow + 640], 255) << "blue sample";
}

TEST_F(CameraStream, RegionOfInterestShowsThePartOfTheSceneItsWindowCovers)
{
    // A window over the sensor's left sixth shows only the red patch in its upper half.
    const std::pair<std::uint16_t, std::uint16_t> writes[] = {
        {0x034C, 640}, {0x034E, 480}, {0x0344, 0}, {0x0348, 639}, {0x0346, 0}, {0x034A, 479}};
    for (const auto& [address, value] : writes) ASSERT_TRUE(client.writeRegister(address, value));
    const auto frame = camera.renderFrame(0);
    for (int x = 100; x < 640; x += 101) {
        EXPECT_EQ(frame[200 * 640 + (x | 1)], 200) << "red sample at x " << (x | 1);
        EXPECT_EQ(frame[201 * 640 + (x & ~1)], 40) << "blue sample at x " << (x & ~1);
    }
}

}  // namespace
}  // namespace outside::usb2
