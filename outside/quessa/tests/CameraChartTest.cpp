/*
 * Checks rendered frames of a plugged-in camera for sample values, row stamps and sizes. The tests
 * write sensor registers directly and call renderFrame() with a chosen frame number instead of
 * reading a stream. gtest builds a new fixture for each test, so register values last from case to
 * case within a test but not into the next one.
 */
#include <outside/quessa/SimulatedCamera.h>

#include <gtest/gtest.h>

namespace outside::quessa {
namespace {

class CameraChart : public ::testing::Test {
protected:
    void SetUp() override { camera.plug(); }

    static std::uint8_t sample(const std::vector<std::uint8_t>& frame, int x, int y)
    {
        // One byte per sample and a row stride of 2592, so this suits full-size frames only.
        return frame[std::size_t(y) * 2592 + std::size_t(x)];
    }

    SimulatedCamera camera{0};
};

TEST_F(CameraChart, BarsThroughTheMosaicScaledByRowAndExposure)
{
    const struct {
        std::uint16_t exposure, gain;
        int x, y;
        std::uint8_t expected;
    } cases[] = {
        {600, 30, 5, 0, 118},        // red sample of the white bar, top row: half of 235
        {600, 30, 4, 1943, 235},     // blue sample of the white bar, bottom row
        {600, 30, 1620, 1943, 16},   // blue sample of the red bar
        {600, 30, 1621, 1942, 235},  // red sample of the red bar
        {600, 30, 2590, 1942, 16},   // green sample of the black bar
        {1200, 30, 5, 0, 235},       // twice the exposure
        {1200, 30, 4, 1943, 255},    // saturates
        {600, 8, 4, 1943, 99},       // gain 8: (8 + 8) / 38 of 235
    };
    for (const auto& c : cases) {
        camera.setRegisterValue(0x09, c.exposure);
        camera.setRegisterValue(0x35, c.gain);
        const auto frame = camera.renderFrame(0);
        // Ends the test before sample() could index past a smaller frame.
        ASSERT_EQ(frame.size(), 2592u * 1944u);
        EXPECT_EQ(sample(frame, c.x, c.y), c.expected) << c.exposure << " " << c.gain << " at " << c.x << "," << c.y;
    }
}

TEST_F(CameraChart, RowsCarryTheFrameNumberAndTheirIndexWhateverTheExposure)
{
    camera.setRegisterValue(0x09, 2000);
    const auto frame = camera.renderFrame(0x0102);
    // Rows above 255 need the high byte: 1943 is 0x0797, so row[2] is 0x97 and row[3] is 0x07.
    for (int y : {0, 300, 1943}) {
        const std::uint8_t* row = frame.data() + std::size_t(y) * 2592;
        EXPECT_EQ(row[0], 0x02);
        EXPECT_EQ(row[1], 0x01);
        EXPECT_EQ(row[2], y & 0xFF);
        EXPECT_EQ(row[3], y >> 8);
    }
}

TEST_F(CameraChart, FrameSizeFollowsTheAddressModes)
{
    // The row mode sets the height and the column mode the width: 0x33 with 0x11 gives 1280 x 480.
    const struct {
        std::uint16_t rowMode, columnMode;
        std::size_t width, height;
    } cases[] = {{0x00, 0x00, 2592, 1944}, {0x11, 0x11, 1280, 960}, {0x22, 0x22, 1024, 768},
                 {0x33, 0x33, 640, 480},   {0x33, 0x11, 1280, 480}, {0x44, 0x44, 2592, 1944}};
    for (const auto& c : cases) {
        camera.setRegisterValue(0x22, c.rowMode);
        camera.setRegisterValue(0x23, c.columnMode);
        EXPECT_EQ(camera.renderFrame(0).size(), c.width * c.height) << std::hex << c.rowMode << " " << c.columnMode;
    }
}

} // namespace
} // namespace outside::quessa
