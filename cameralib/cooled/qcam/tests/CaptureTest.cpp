// Live and single-frame capture through the exported functions from simulated cameras on
// each USB transport: finished frames equal the camera's scene after the corrections of
// its readout, computed here from the scene the camera rendered.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <qCam/CooledProtocol.h>

#include "CooledTestSupport.h"

namespace qcam::testing {
namespace {

using Ideal = std::vector<std::uint16_t>;

std::uint16_t at(const Ideal& ideal, std::uint32_t width, std::uint32_t x, std::uint32_t y)
{
    return ideal[std::size_t{y} * width + x];
}

// Opens the one plugged camera, lets `configure` set it up, and takes one live frame.
struct LiveCamera {
    explicit LiveCamera(std::uint32_t type) : cameras({type})
    {
        const auto handles = cameras.open();
        if (handles.size() == 1) handle = handles[0];
    }
    ~LiveCamera()
    {
        if (handle != nullptr) qCamStopCapture(handle);
    }
    bool start() { return qCamBeginCapture(handle, 1) != 0; }
    outside::cooled::SimulatedUsbCamera& camera() { return cameras.camera(0); }

    PluggedCameras cameras;
    qCamHandle handle = nullptr;
};

TEST(Capture, Family4RawFramesAreTheSensorImage)
{
    LiveCamera live(0x40100);
    ASSERT_NE(live.handle, nullptr);
    ASSERT_TRUE(qCamSetRaw(live.handle, 1));
    ASSERT_TRUE(live.start());
    Frame frame;
    ASSERT_TRUE(waitForFrame(live.handle, frame));
    ASSERT_EQ(frame.width, 1280u);
    ASSERT_EQ(frame.height, 960u);
    ASSERT_EQ(frame.bitsPerPixel, 8u);
    const Ideal ideal = live.camera().idealImage();
    for (std::uint32_t y = 0; y < 960; y += 7)
        for (std::uint32_t x = 0; x < 1280; x += 5)
            ASSERT_EQ(frame.sample8(x, y), at(ideal, 1280, x, y)) << "at " << x << "," << y;
}

TEST(Capture, Family1FieldsAreInterleavedBackIntoSensorRows)
{
    LiveCamera live(0x10300);
    ASSERT_NE(live.handle, nullptr);
    ASSERT_TRUE(qCamSetRaw(live.handle, 1));
    ASSERT_TRUE(live.start());
    Frame frame;
    ASSERT_TRUE(waitForFrame(live.handle, frame));
    // 2048 x 1536 is read from a 2140 x 1560 raw image, even rows first.
    ASSERT_EQ(frame.width, 2140u);
    ASSERT_EQ(frame.height, 1560u);
    const Ideal ideal = live.camera().idealImage();
    for (std::uint32_t y = 0; y < 1560; y += 3)
        for (std::uint32_t x = 0; x < 2140; x += 11)
            ASSERT_EQ(frame.sample8(x, y), at(ideal, 2140, x, y)) << "at " << x << "," << y;
}

TEST(Capture, Family5BinsSwapsBytesDoublesLinesAndCrops)
{
    LiveCamera live(0x50101);
    ASSERT_NE(live.handle, nullptr);
    ASSERT_TRUE(qCamSetDepth(live.handle, 20));
    ASSERT_TRUE(qCamSetBinning(live.handle, 2, 2));
    ASSERT_TRUE(live.start());
    Frame frame;
    ASSERT_TRUE(waitForFrameOfSize(live.handle, 680, 512, frame));
    ASSERT_EQ(frame.bitsPerPixel, 16u);
    // The camera sends 1432 x 262 big-endian samples; pairs of columns average, every
    // row is followed by the mean of it and the next, and the frame is cut at (28, 10).
    const Ideal ideal = live.camera().idealImage();
    const auto binned = [&](std::uint32_t x, std::uint32_t row) {
        return (at(ideal, 1432, 2 * x, row) + at(ideal, 1432, 2 * x + 1, row)) / 2;
    };
    for (std::uint32_t y = 0; y < 512; y += 3)
        for (std::uint32_t x = 0; x < 680; x += 7) {
            const std::uint32_t doubledRow = y + 10, column = x + 28;
            const int expected = doubledRow % 2 == 0
                                     ? binned(column, doubledRow / 2)
                                     : (binned(column, doubledRow / 2) + binned(column, doubledRow / 2 + 1)) / 2;
            ASSERT_EQ(frame.sample16(x, y), expected) << "at " << x << "," << y;
        }
}

TEST(Capture, Family2DarkLevelIsBroughtTo512AndTheFrameCropped)
{
    LiveCamera live(0x20100);
    ASSERT_NE(live.handle, nullptr);
    ASSERT_TRUE(live.start());
    Frame frame;
    ASSERT_TRUE(waitForFrameOfSize(live.handle, 1360, 1024, frame));
    ASSERT_EQ(frame.bitsPerPixel, 16u);
    const Ideal ideal = live.camera().idealImage();  // 1436 x 1050
    for (std::uint32_t y = 0; y < 1024; y += 5)
        for (std::uint32_t x = 0; x < 1360; x += 3)
            ASSERT_EQ(frame.sample16(x, y), at(ideal, 1436, x + 40, y + 12) + 512) << "at " << x << "," << y;
}

// A family-2 camera makes one frame per stream start; the live frame in flight when
// capture stops must not reach the single frame that follows.
TEST(Capture, Family2SingleFrameAfterLiveCaptureIsTheSameAsWithout)
{
    PluggedCameras cameras({0x20100});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    Frame reference;
    ASSERT_TRUE(waitForFrame(handle, reference));
    ASSERT_EQ(reference.width, 1360u);
    ASSERT_EQ(reference.height, 1024u);

    ASSERT_TRUE(qCamSetBinning(handle, 4, 4));
    ASSERT_TRUE(qCamSetResolution(handle, 340, 256));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame live;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(waitForFrameOfSize(handle, 340, 256, live));
    qCamStopCapture(handle);

    ASSERT_TRUE(qCamSetBinning(handle, 1, 1));
    ASSERT_TRUE(qCamSetResolution(handle, 1360, 1024));
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    Frame single;
    ASSERT_TRUE(waitForFrame(handle, single));
    ASSERT_EQ(single.width, 1360u);
    ASSERT_EQ(single.height, 1024u);
    for (std::uint32_t y = 0; y < 1024; y += 3)
        for (std::uint32_t x = 0; x < 1360; x += 5)
            ASSERT_EQ(single.sample16(x, y), reference.sample16(x, y)) << "at " << x << "," << y;
}

TEST(Capture, Type20000RowPairsAreBalancedAfterTheFieldsAreJoined)
{
    LiveCamera live(0x20000);
    ASSERT_NE(live.handle, nullptr);
    ASSERT_TRUE(live.start());
    Frame frame;
    ASSERT_TRUE(waitForFrameOfSize(live.handle, 500, 582, frame));
    // The sensor's odd rows come out 5 % darker; the dark level is brought to 512 and the
    // frame cut at (32, 14); the odd rows are then scaled by the ratio of the row sums.
    const Ideal ideal = live.camera().idealImage();  // 800 x 596
    std::vector<double> cropped(500 * 582);
    for (std::uint32_t y = 0; y < 582; ++y)
        for (std::uint32_t x = 0; x < 500; ++x) {
            const std::uint32_t sensorRow = y + 14;
            const std::uint32_t signal = at(ideal, 800, x + 32, sensorRow);
            cropped[y * 500 + x] = (sensorRow % 2 == 1 ? signal * 95 / 100 : signal) + 512;
        }
    double even = 0, odd = 0;
    for (std::uint32_t y = 0; y < 582; ++y)
        for (std::uint32_t x = 0; x < 500; ++x) (y % 2 == 0 ? even : odd) += cropped[y * 500 + x];
    const double ratio = even / odd;
    for (std::uint32_t y = 0; y < 582; y += 3)
        for (std::uint32_t x = 0; x < 500; x += 7) {
            const double value = cropped[y * 500 + x];
            const double expected = y % 2 == 1 ? std::trunc(value * ratio) : value;
            ASSERT_EQ(frame.sample16(x, y), expected) << "at " << x << "," << y;
        }
}

TEST(Capture, TheEepromDefectColumnIsRepairedFromItsNeighbours)
{
    LiveCamera live(0x20800);
    // Defect column 100 of the cropped frame (binning 1), which the sensor shows at raw
    // column 140.
    live.camera().writeEeprom(protocol::eeprom::kFineTuneBlock, {0x69, 0x00, 100});
    live.camera().setHotColumn(140);
    const auto handles = live.cameras.open();
    ASSERT_EQ(handles.size(), 1u);
    live.handle = handles[0];
    ASSERT_TRUE(live.start());
    Frame frame;
    ASSERT_TRUE(waitForFrameOfSize(live.handle, 3326, 2504, frame));
    const Ideal ideal = live.camera().idealImage();  // 3584 x 2574, cut at (40, 40)
    for (std::uint32_t y = 0; y < 2504; y += 97) {
        const int left = at(ideal, 3584, 139, y + 40) + 512, right = at(ideal, 3584, 141, y + 40) + 512;
        EXPECT_EQ(frame.sample16(100, y), (left + right) / 2) << "row " << y;
        EXPECT_EQ(frame.sample16(101, y), right) << "row " << y;
    }
}

TEST(Capture, SingleFrameWithoutABufferTellsTheSizeAndKeepsTheFrame)
{
    PluggedCameras cameras({0x40100});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    std::uint32_t width = 0, height = 0, bits = 0;
    ASSERT_TRUE(ovik::testing::waitUntil([&] { return qCamGetFrame(handle, nullptr, &width, &height, &bits) != 0; },
                                         "the size of the single frame told"));
    EXPECT_EQ(width, 1280u);
    EXPECT_EQ(height, 960u);
    EXPECT_EQ(bits, 24u);
    std::vector<std::uint8_t> buffer(qCamGetFrameBufferSize(handle));
    EXPECT_TRUE(qCamGetFrame(handle, buffer.data(), &width, &height, &bits));
    EXPECT_EQ(width, 1280u);
    EXPECT_FALSE(qCamGetFrame(handle, buffer.data(), &width, &height, &bits));
}

struct MonochromeCase {
    const char* label;
    std::uint32_t type;
    std::uint32_t rawWidth, rawHeight;  // the raw image; the frame is cut from it at (x, y)
    std::uint32_t x, y;
    int blackLevel;
};

void PrintTo(const MonochromeCase& c, std::ostream* out)
{
    *out << c.label;
}

class SecondRoadMonochrome : public ::testing::TestWithParam<MonochromeCase> {};

// Live frames of the second road's monochrome sensors are 8-bit, family A's turned so from
// its 16-bit samples: each sample is the scene's light at the exposure over the sensor's
// black level, brought from the type's black level to full scale by the levels table.
TEST_P(SecondRoadMonochrome, LiveFramesShowTheSceneFromBlackLevelToFullScale)
{
    const MonochromeCase& c = GetParam();
    constexpr double kBrightness = 4.0, kExposureMs = 20.0;  // 0.8 of full scale for each unit of light
    PluggedCameras cameras({c.type});
    cameras.camera(0).setScene(outside::cooled::Scene{kBrightness});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetExposure(handle, kExposureMs));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handle, frame));
    ASSERT_EQ(frame.bitsPerPixel, 8u);
    const double black = c.blackLevel / 255.0;
    // The grey patch, and the ramp toward its dark and its bright end.
    for (const auto& [fx, fy] : {std::pair{0.875, 0.25}, std::pair{0.2, 0.7}, std::pair{0.9, 0.9}}) {
        const auto x = static_cast<std::uint32_t>(fx * frame.width), y = static_cast<std::uint32_t>(fy * frame.height);
        const outside::cooled::SceneLight light = outside::cooled::sceneLight(
            static_cast<int>(x + c.x), static_cast<int>(y + c.y), static_cast<int>(c.rawWidth), static_cast<int>(c.rawHeight));
        const double exposed = std::min(1.0, black + light.green * kBrightness * kExposureMs / 100.0);
        const double expected = std::clamp((exposed - black) / (1 - black), 0.0, 1.0) * 255;
        EXPECT_NEAR(frame.sample8(x, y), expected, 4) << "at " << x << "," << y;
    }
    qCamStopCapture(handle);
}

INSTANTIATE_TEST_SUITE_P(Types, SecondRoadMonochrome,
                         ::testing::Values(MonochromeCase{"Sarn1M", 0x30601, 3096, 2095, 12, 30, 12},
                                           MonochromeCase{"Type0xA0601", 0xA0601, 5760, 2274, 0, 0, 15}),
                         [](const ::testing::TestParamInfo<MonochromeCase>& info) {
                             return std::string(info.param.label);
                         });

struct SnapshotCase {
    const char* label;
    std::uint32_t type;
    bool live;
    bool handsOut;  // a frame marked for the snapshot comes
};

// qCamSnapshot asks the processor to mark a live frame for it and hands out only marked
// frames; only the second road's qCyUsb processor marks them, so on other cameras it takes
// the frames and gives none. Single-frame capture has no snapshot.
TEST(Snapshot, HandsOutOnlyLiveFramesMarkedForIt)
{
    const SnapshotCase cases[] = {
        {"second road on qCyUsb, live", 0x31200, true, true},
        {"first road, live", 0x40100, true, false},
        {"second road on qCyUsb, single frame", 0x31200, false, false},
    };
    for (const SnapshotCase& c : cases) {
        SCOPED_TRACE(c.label);
        PluggedCameras cameras({c.type});
        qCamHandle handle = cameras.open().at(0);
        if (c.type == 0x31200) {
            ASSERT_TRUE(qCamSetMode(handle, 21));
        }
        ASSERT_TRUE(qCamBeginCapture(handle, c.live ? 1 : 0));
        Frame frame;
        frame.bytes.assign(qCamGetFrameBufferSize(handle), 0);
        bool handedOut = false;
        int finished = 0;  // frames that qCamGetFrame took (without a buffer) between the calls
        const auto deadline = std::chrono::steady_clock::now() + ovik::testing::kBoundedWaitLimit;
        // Until a frame comes, or three frames were finished without one for the snapshot:
        // finished frames go in turn to the snapshot and to qCamGetFrame.
        for (int call = 0; !handedOut && finished < 3 && std::chrono::steady_clock::now() < deadline; ++call) {
            if (call % 2 == 0)
                handedOut = qCamSnapshot(handle, frame.bytes.data(), &frame.width, &frame.height, &frame.bitsPerPixel) != 0;
            else if (!c.handsOut && qCamGetFrame(handle, nullptr, nullptr, nullptr, nullptr))
                ++finished;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(handedOut, c.handsOut);
        if (handedOut) {
            EXPECT_EQ(frame.width, 1328u);
            EXPECT_EQ(frame.height, 1000u);
            EXPECT_EQ(frame.bitsPerPixel, 24u);
            EXPECT_TRUE(std::any_of(frame.bytes.begin(), frame.bytes.end(), [](std::uint8_t b) { return b != 0; }));
            // Without a buffer it reports the size of the next marked frame and copies nothing.
            std::uint32_t width = 0, height = 0, bits = 0;
            bool sized = false;
            while (!sized && std::chrono::steady_clock::now() < deadline) {
                sized = qCamSnapshot(handle, nullptr, &width, &height, &bits) != 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_TRUE(sized);
            EXPECT_EQ(width, 1328u);
        } else {
            EXPECT_EQ(finished, 3) << "no frame was finished";
        }
        qCamStopCapture(handle);
    }
    EXPECT_FALSE(qCamSnapshot(nullptr, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace qcam::testing
