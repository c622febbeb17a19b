// A process of its own, whose allocator hands out every large block full of 0xFF bytes
// (LargeBlocksFilled.h), as a heap does that held a bright frame before: the first live frames
// of the second road's cameras that filter live noise over time (families 3, B and C), colour
// and monochrome, looking at a scene far beyond full scale, read full scale everywhere, at
// every capture start.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>

#include <gtest/gtest.h>

#include "CooledTestSupport.h"
#include "LargeBlocksFilled.h"

namespace qcam::testing {
namespace {

const bool largeBlocksFilled = ovik::testing::fillLargeBlocks();

// The scene at this many times the sensor's full scale: every sample clips.
constexpr double kFarBeyondFullScale = 1000.0;
constexpr double kExposureMs = 20.0;  // the live noise filter runs up to 133.33 ms
constexpr int kFramesChecked = 4;
constexpr int kCaptureStarts = 2;
constexpr std::uint8_t kFullScale = 255;

// Whether every sample of every channel of a frame reads full scale where the scene clips:
// all but the left twentieth of the lower part, where the scene's ramp starts from black (at
// a twentieth of the width it is 7 times full scale).
::testing::AssertionResult clipsAtFullScale(const Frame& frame)
{
    const std::size_t channels = frame.bitsPerPixel / 8;
    std::size_t checked = 0, below = 0;
    std::uint8_t lowest = kFullScale;
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::uint32_t firstX = y < 2 * frame.height / 5 ? 0 : frame.width / 20;
        const std::uint8_t* from = frame.bytes.data() + frame.stride() * y + firstX * channels;
        const std::uint8_t* end = frame.bytes.data() + frame.stride() * y + frame.width * channels;
        checked += static_cast<std::size_t>(end - from);
        below += static_cast<std::size_t>(std::count_if(from, end, [](std::uint8_t v) { return v != kFullScale; }));
        lowest = std::min(lowest, *std::min_element(from, end));
    }
    if (below == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << below << " of " << checked << " clipped samples of the " << frame.width
                                         << " x " << frame.height << " frame below full scale, down to "
                                         << int{lowest};
}

// The program's premise: a large block comes full of 0xFF, also where a block that held zeros
// was just given back.
TEST(LargeBlocks, ComeFullOf0xFF)
{
    ASSERT_TRUE(largeBlocksFilled);
    constexpr std::size_t kSize = std::size_t{8} << 20;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[kSize]);
        ASSERT_TRUE(block);
        const volatile std::uint8_t* bytes = block.get();
        for (std::size_t at : {std::size_t{0}, kSize / 2, kSize - 1}) EXPECT_EQ(int{bytes[at]}, 0xFF) << "byte " << at;
        std::memset(block.get(), 0, kSize);
    }
}

struct FirstFramesCase {
    const char* label;
    std::uint32_t type;
    std::uint8_t mode;
};

void PrintTo(const FirstFramesCase& c, std::ostream* out)
{
    *out << c.label;
}

class FirstLiveFrames : public ::testing::TestWithParam<FirstFramesCase> {};

// The camera sends one frame at a time, so that the frames handed out are the first the
// library made.
TEST_P(FirstLiveFrames, ShowAClippedSceneAtFullScale)
{
    const FirstFramesCase& c = GetParam();
    PluggedCameras cameras({c.type});
    outside::cooled::SimulatedUsbCamera& camera = cameras.camera(0);
    camera.setScene(outside::cooled::Scene{kFarBeyondFullScale});
    const qCamHandle handle = cameras.open().at(0);
    // Balanced as a device's default profile is: clipped raw colours make white.
    ASSERT_TRUE(qCamSetWhiteBalanceParams(handle, 1.0, 1.0));
    ASSERT_TRUE(qCamSetMode(handle, c.mode));
    ASSERT_TRUE(qCamSetExposure(handle, kExposureMs));
    for (int start = 1; start <= kCaptureStarts; ++start) {
        SCOPED_TRACE(::testing::Message() << "capture start " << start);
        camera.holdNextFrame();
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        // The library finds where frames end in the camera's first frame; each later one makes
        // a finished frame.
        for (int sent = 0; sent <= kFramesChecked; ++sent) {
            ASSERT_TRUE(eventually([&] { return camera.holdsFrame(); }, "the camera holding its next frame"));
            camera.releaseHeldFrameAndHoldNext();
            if (sent == 0) continue;
            Frame frame;
            ASSERT_TRUE(waitForFrame(handle, frame)) << "camera frame " << sent + 1;
            EXPECT_TRUE(clipsAtFullScale(frame)) << "finished frame after camera frame " << sent + 1;
        }
        qCamStopCapture(handle);
        camera.releaseHeldFrame();
        ASSERT_TRUE(eventually([&] { return !camera.readsOutFrame(); }, "the camera ending its readout"));
    }
}

INSTANTIATE_TEST_SUITE_P(SecondRoad, FirstLiveFrames,
                         ::testing::Values(FirstFramesCase{"Sarn2CColour", 0x31200, 21},
                                           FirstFramesCase{"Sarn1MMonochrome", 0x30601, 10}),
                         [](const ::testing::TestParamInfo<FirstFramesCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
}  // namespace qcam::testing
