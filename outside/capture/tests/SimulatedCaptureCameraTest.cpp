/*
 * Checks the simulated capture camera without a real device. One test renders a frame in each
 * pixel format, converts it to RGB24 where needed and samples a few pixels. The others check
 * sample sizes, format refusal and the setting that plugs in cameras. That last test works on the
 * process-wide SimulatedSources registry, so it counts on an empty registry and empties it again.
 */
#include <gtest/gtest.h>

#include <array>

#include <outside/capture/SimulatedCaptureCamera.h>
#include <platform/capture/FrameConversion.h>

using namespace outside::capture;
using namespace platform::capture;

namespace {

// Blue, green, red of the pixel at (x, y) counted from the top of an RGB24 sample.
std::array<int, 3> pixelAt(const std::vector<std::uint8_t>& rgb24, int width, int height, int x, int y)
{
    // Rows are stored bottom first and padded to the stride: in a 64 x 48 image with 192-byte
    // rows, (10, 10) is at 37 * 192 + 30 = 7134.
    const std::uint8_t* p = &rgb24[static_cast<size_t>((height - 1 - y) * dibStride(width) + x * 3)];
    return {p[0], p[1], p[2]};
}

bool near(std::array<int, 3> got, std::array<int, 3> want, int tolerance)
{
    for (int c = 0; c < 3; ++c) {
        if (std::abs(got[c] - want[c]) > tolerance)
            return false;
    }
    return true;
}

}  // namespace

// Each quarter's colour where a reader of RGB24 samples expects it, in every format the
// camera sends once the layer has converted it.
TEST(SimulatedCaptureCamera, QuartersArriveInPlaceInEveryFormat)
{
    SimulatedCaptureCamera camera("Cam");
    const int width = 64;
    const int height = 48;
    const struct {
        Guid subtype;
        // Allowed difference per channel: RGB24 must match exactly, while YUY2 rounds and JPEG is
        // lossy.
        int tolerance;
    } cases[] = {{kSubtypeRgb24, 0}, {kSubtypeYuy2, 3}, {kSubtypeMjpg, 12}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> sent;
        camera.renderFrame({c.subtype, width, height}, 0, sent);
        std::vector<std::uint8_t> rgb24(static_cast<size_t>(dibStride(width) * height));
        if (c.subtype == kSubtypeRgb24)
            rgb24 = sent;
        else if (c.subtype == kSubtypeYuy2)
            ASSERT_TRUE(convertYuy2ToRgb24(sent.data(), width * 2, width, height, rgb24.data()));
        else
            ASSERT_TRUE(decodeMjpgToRgb24(sent.data(), sent.size(), width, height, rgb24.data()));
        SCOPED_TRACE(guidText(c.subtype));
        // Points 10 pixels in from the edges stay clear of the borders between quarters, where
        // shared chroma and JPEG blocks mix colours.
        EXPECT_TRUE(near(pixelAt(rgb24, width, height, 10, 10), {0, 0, 255}, c.tolerance));
        EXPECT_TRUE(near(pixelAt(rgb24, width, height, width - 10, 10), {0, 255, 0}, c.tolerance));
        EXPECT_TRUE(near(pixelAt(rgb24, width, height, 10, height - 10), {255, 0, 0}, c.tolerance));
        EXPECT_TRUE(near(pixelAt(rgb24, width, height, width - 10, height - 10), {255, 255, 255}, c.tolerance));
        EXPECT_TRUE(near(pixelAt(rgb24, width, height, 1, 1), {40, 40, 40}, c.tolerance));
    }
}

TEST(SimulatedCaptureCamera, FaultsAndRulesAreTheCamerasOwn)
{
    SimulatedCaptureCamera camera("Cam");
    std::vector<std::uint8_t> sent;
    camera.renderFrame({kSubtypeRgb24, 642, 4}, 0, sent);
    // 642 pixels take 1926 bytes, padded to 1928.
    EXPECT_EQ(sent.size(), 1928u * 4) << "rows padded to 4 bytes";
    camera.setSampleLengthError(-6);
    camera.renderFrame({kSubtypeRgb24, 642, 4}, 0, sent);
    EXPECT_EQ(sent.size(), 1928u * 4 - 6);

    EXPECT_TRUE(camera.acceptsFormat({kSubtypeMjpg, 1280, 720}));
    EXPECT_FALSE(camera.acceptsFormat({kSubtypeMjpg, 640, 480}));
    camera.setRefusesFormats(true);
    EXPECT_FALSE(camera.acceptsFormat({kSubtypeMjpg, 1280, 720}));
    // A camera that refuses every format still lists them.
    EXPECT_EQ(camera.formats().front().subtype, kSubtypeRgb24);
    EXPECT_EQ(camera.formats().size(), 5u);
}

TEST(SimulatedCaptureCamera, SettingNamesOneCameraPerEntry)
{
    // The empty entry is skipped but the repeated name is kept, so index 2 is the second "A".
    const auto cameras = plugCamerasFromSetting("A;;B;A");
    ASSERT_EQ(cameras.size(), 3u);
    EXPECT_EQ(cameras[2]->friendlyName(), std::optional<std::string>("A"));
    EXPECT_EQ(SimulatedSources::instance().sources().size(), 3u);
    SimulatedSources::instance().unplugAll();
    EXPECT_TRUE(plugCamerasFromSetting("").empty());
}
