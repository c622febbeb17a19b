// Automatic exposure on a scene whose brightness follows the exposure, and the cooler's
// regulation on the simulated camera's thermal model.

#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <platform/FastForwardClock.h>
#include <platform/ManualClock.h>
#include <qCam/CooledProtocol.h>

#include "BoundedWait.h"
#include "CooledTestSupport.h"

namespace qcam::testing {
namespace {

// The level below which the brightest 0.1 % of a frame's samples lie, in 8-bit levels (the
// high bytes of 16-bit samples).
int brightLevel(const Frame& frame)
{
    std::array<std::uint64_t, 256> histogram{};
    const std::uint32_t samplesPerRow = frame.width * (frame.bitsPerPixel == 24 ? 3 : 1);
    for (std::uint32_t y = 0; y < frame.height; ++y)
        for (std::uint32_t x = 0; x < samplesPerRow; ++x)
            ++histogram[frame.bitsPerPixel == 16 ? frame.sample16(x, y) >> 8 : frame.bytes[frame.stride() * y + x]];
    const std::uint64_t limit = std::uint64_t{samplesPerRow} * frame.height / 1000;
    std::uint64_t count = 0;
    int level = 255;
    while (level > 1 && count < limit) count += histogram[level--];
    return level;
}

TEST(AutoExposure, FirstRoadSettlesOnTheTargetBrightLevel)
{
    PluggedCameras cameras({0x20100});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetAutoExposure(handle, 1));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Frame frame;
    int level = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(waitForFrame(handle, frame));
        level = brightLevel(frame);
        if (qCamGetExposure(handle) != 20.0 && std::abs(level - 200) <= 6) break;
    }
    EXPECT_NEAR(level, 200, 6) << "exposure " << qCamGetExposure(handle);
    EXPECT_NEAR(cameras.camera(0).exposureMs(), qCamGetExposure(handle), 0.5);
    qCamStopCapture(handle);
}

// Bright levels of a shown picture that is well lit and not clipped: the target of automatic
// exposure (200) after the picture's tone curve.
constexpr int kSoundBrightLevels[2] = {170, 245};

// Settled: sound pictures while the exposure stays put for longer than automatic exposure
// waits before it judges a picture again (three frames and a second after each change), so
// an exposure that keeps moving is never taken for a settled one.
constexpr int kSettledFrames = 8;
constexpr std::chrono::milliseconds kSettledFor{2500};
// Long exposures pace the frames, and automatic exposure takes a step at most every three
// frames and a second: ten times and more what a loaded machine under the sanitizers takes.
constexpr std::chrono::seconds kSettleLimit{300};

class ColourAutoExposure : public ::testing::TestWithParam<std::uint32_t> {};

// From the default exposure, automatic exposure brings the colour picture to a sound level
// at an exposure within its range, which the camera exposes, and keeps it there.
TEST_P(ColourAutoExposure, BringsThePictureToASoundLevel)
{
    using Clock = std::chrono::steady_clock;
    PluggedCameras cameras({GetParam()});
    outside::cooled::Scene dim;
    dim.brightness = 0.5;
    cameras.camera(0).setScene(dim);
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetAutoExposure(handle, 1));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    const auto sound = [](int level) { return level >= kSoundBrightLevels[0] && level <= kSoundBrightLevels[1]; };
    const auto deadline = Clock::now() + kSettleLimit;
    Frame frame;
    int level = 0;
    // A frame read out while the exposure moves shows an exposure the library has left
    // already: a run counts the frames that come after the exposure stood still.
    int settledFrames = 0;
    Clock::time_point runStart, runEnd;
    const auto settled = [&] { return settledFrames >= kSettledFrames && runEnd - runStart >= kSettledFor; };
    double exposure = qCamGetExposure(handle);
    while (Clock::now() < deadline && !settled()) {
        ASSERT_TRUE(waitForFrame(handle, frame));
        level = brightLevel(frame);
        const double now = qCamGetExposure(handle);
        if (now != 20.0 && now == exposure && sound(level)) {
            runEnd = Clock::now();
            if (settledFrames++ == 0) runStart = runEnd;
        } else {
            settledFrames = 0;
        }
        exposure = now;
    }
    ASSERT_TRUE(settled()) << "no " << kSettledFrames << " sound pictures at one exposure over " << kSettledFor.count()
                           << " ms within " << kSettleLimit.count() << " s; the last: bright level " << level << " at "
                           << exposure << " ms, " << settledFrames << " frames into a run";
    EXPECT_LT(qCamGetExposure(handle), 1000.0) << "the longest exposure automatic exposure gives";
    EXPECT_NEAR(cameras.camera(0).exposureMs(), qCamGetExposure(handle), 0.5);
    qCamStopCapture(handle);
}

// A family-4 and a family-5 camera on qCyUsb.
INSTANTIATE_TEST_SUITE_P(Types, ColourAutoExposure, ::testing::Values(0x40500u, 0x50600u),
                         [](const auto& info) { return typeTestName(info.param); });

// The reader sends the exposure a capture starts with as a start row and milliseconds; an
// exposure the client sets meanwhile is sent the same way from the client's thread. The
// camera is left with the client's exposure, never with half of each program.
TEST(Exposure, Family1ExposureSetWhileCaptureStartsIsTaken)
{
    constexpr double kAsked = 100.0;  // a fixed start row 113 and 25 ms at 1360 x 1024
    PluggedCameras cameras({0x10110});
    outside::cooled::SimulatedUsbCamera& camera = cameras.camera(0);
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetResolution(handle, 1360, 1024));
    camera.holdNextInterruptCommand(protocol::command::kLongExposure);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    ASSERT_TRUE(eventually([&] { return camera.holdsRequest(); }, "the capture's first exposure held at its milliseconds"));
    std::thread client([&] { qCamSetExposure(handle, kAsked); });
    const auto clientRowSent = [&] {
        for (const auto& r : camera.requests())
            if (r.kind == outside::cooled::ReceivedRequest::Kind::Interrupt && r.data == std::vector<std::uint8_t>{0x05, 0x00, 0x71})
                return true;
        return false;
    };
    // A client that does not wait for the capture's program sends its own now; one that waits
    // sends nothing until the hold ends.
    static_cast<void>(eventually(clientRowSent, "the client's start row", std::chrono::seconds(1)));
    camera.releaseHeldRequest();
    client.join();
    const auto bothProgramsSent = [&] {
        int milliseconds = 0;
        for (const auto& r : camera.requests())
            if (r.kind == outside::cooled::ReceivedRequest::Kind::Interrupt && r.request == 0x04) ++milliseconds;
        return milliseconds == 2;
    };
    ASSERT_TRUE(eventually(bothProgramsSent, "the milliseconds of both programs at the camera"));
    EXPECT_NEAR(camera.exposureMs(), kAsked, 0.5);
    qCamStopCapture(handle);
}

// A family-1 readout and the live exposures asked of it; the camera exposes each within
// `tolerance` (half a row, half of a millisecond step).
struct Family1LiveCase {
    std::uint32_t type;
    std::uint32_t width, height;
    std::vector<double> exposures;
    double tolerance = 0.5;
};

void PrintTo(const Family1LiveCase& c, std::ostream* out)
{
    *out << typeTestName(c.type) << " at " << c.width << " x " << c.height;
}

class Family1LiveExposure : public ::testing::TestWithParam<Family1LiveCase> {};

// Family 1 sends a short live exposure as a start row and a long one as a fixed row and
// milliseconds: the camera, which times its rows by its own data sheet, exposes live frames
// for what the library asked in both ranges, at every readout.
TEST_P(Family1LiveExposure, FramesTakeTheExposureAsked)
{
    const Family1LiveCase& c = GetParam();
    PluggedCameras cameras({c.type});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetResolution(handle, c.width, c.height));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    for (double asked : c.exposures) {
        ASSERT_TRUE(qCamSetExposure(handle, asked));
        EXPECT_TRUE(ovik::testing::waitUntil([&] { return std::abs(cameras.camera(0).exposureMs() - asked) < c.tolerance; },
                                             "the camera exposing " + std::to_string(asked) + " ms"))
            << "the camera exposes " << cameras.camera(0).exposureMs() << " ms";
    }
    qCamStopCapture(handle);
}

INSTANTIATE_TEST_SUITE_P(
    EveryReadout, Family1LiveExposure,
    ::testing::Values(Family1LiveCase{0x10000, 640, 480, {10, 200}}, Family1LiveCase{0x10001, 1024, 768, {20, 500, 1500}},
                      Family1LiveCase{0x10100, 640, 480, {20, 300.5}},
                      Family1LiveCase{0x10110, 1360, 1024, {40, 100, 10, 1500}},
                      Family1LiveCase{0x10300, 640, 480, {25.33, 250}},
                      Family1LiveCase{0x10300, 1024, 768, {100}, 2.05 / 2 + 0.01},
                      Family1LiveCase{0x10500, 640, 480, {30, 400.6}}, Family1LiveCase{0x10500, 1280, 960, {20, 300}}),
    [](const auto& info) {
        const Family1LiveCase& c = info.param;
        return typeTestName(c.type) + "At" + std::to_string(c.width) + "x" + std::to_string(c.height);
    });

class Programming : public ::testing::TestWithParam<ProgrammingCase> {};

// Live frames expose for the exposure asked and at the gain asked, one camera of each way
// of programming them on USB, with exposures on both sides of the longest that the
// sensor's rows give where a long part follows them.
TEST_P(Programming, LiveFramesTakeTheExposureAndGainAsked)
{
    PluggedCameras cameras({GetParam().type});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    expectProgrammingTaken(handle, cameras.camera(0), GetParam());
    qCamStopCapture(handle);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, Programming,
    ::testing::Values(ProgrammingCase{0x40100, {5, 200, 2500}}, ProgrammingCase{0x40110, {5, 200, 1500}},
                      ProgrammingCase{0x40300, {5, 200, 1500}}, ProgrammingCase{0x40500, {5, 200, 1500}},
                      ProgrammingCase{0x40501, {5, 200, 1500}}, ProgrammingCase{0x30100, {5, 200, 1500}},
                      ProgrammingCase{0x30600, {5, 200}}, ProgrammingCase{0x31200, {5, 120}},
                      ProgrammingCase{0x50100, {5, 200, 2500}}, ProgrammingCase{0x50600, {5, 200, 2500}},
                      ProgrammingCase{0x90600, {5, 200, 700}}, ProgrammingCase{0xA0500, {5, 120}},
                      ProgrammingCase{0xA0600, {5, 120}}, ProgrammingCase{0xB1600, {5, 120}},
                      ProgrammingCase{0xC1000, {5, 120}}),
    [](const auto& info) { return typeTestName(info.param.type); });

// A live exposure set on a family-4 camera ends the running exposure with the cancel
// request, whose four zero bytes clear the long part the camera holds. Here the cancel waits
// at the camera until the reader has sent the new exposure, rows and long part, and arrives
// after them: the camera still ends up with the exposure asked.
TEST(Exposure, Family4LongPartSentBeforeTheCancelOfItsChangeIsSentAgain)
{
    constexpr double kAsked = 1500.0;  // 15000 rows and a long part of 738 ms at 2048 x 1536
    const std::vector<std::uint8_t> zeroLongPart{0, 0, 0, 0};
    PluggedCameras cameras({0x40300});
    outside::cooled::SimulatedUsbCamera& camera = cameras.camera(0);
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handle, frame)) << "the capture's first program sent";
    camera.holdNextVendorRequest(protocol::vendor::kLongExposure, zeroLongPart);
    std::thread client([&] { qCamSetExposure(handle, kAsked); });
    const auto longPartSent = [&] {
        for (const auto& r : camera.requests())
            if (r.kind == outside::cooled::ReceivedRequest::Kind::VendorOut && r.request == protocol::vendor::kLongExposure &&
                r.data != zeroLongPart)
                return true;
        return false;
    };
    EXPECT_TRUE(eventually([&] { return camera.holdsRequest() && longPartSent(); },
                           "the client's cancel held at the camera and the reader's long part sent"));
    camera.releaseHeldRequest();
    client.join();
    EXPECT_TRUE(ovik::testing::waitUntil([&] { return std::abs(camera.exposureMs() - kAsked) <= 1.0; },
                                         "the camera exposing " + std::to_string(kAsked) + " ms"))
        << "the camera exposes " << camera.exposureMs() << " ms";
    qCamStopCapture(handle);
}

TEST(AutoExposure, SecondRoadTradesExposureAndGain)
{
    PluggedCameras cameras({0x31200});
    outside::cooled::Scene dim;
    dim.brightness = 0.8;
    cameras.camera(0).setScene(dim);
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetMode(handle, 21));
    ASSERT_TRUE(qCamSetAutoExposure(handle, 1));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    // The dim scene needs more than the 50 ms this camera exposes before it uses gain:
    // the exposure stops there and the gain rises, a step at most every three frames and a
    // second.
    const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
    bool gainAtLongestExposure = false;
    Frame frame;
    while (std::chrono::steady_clock::now() < deadline && !gainAtLongestExposure) {
        waitForFrame(handle, frame);
        gainAtLongestExposure = qCamGetExposure(handle) == 50.0 && qCamGetGain(handle) > 0;
    }
    EXPECT_TRUE(gainAtLongestExposure);
    qCamStopCapture(handle);
}

// A raw frame (raw output on) leaves no histogram, so the second road's automatic exposure has
// nothing of it to judge and the exposure and gain stay as set. The slot that the capture's
// first frame goes to still holds the histogram of an earlier capture's black frame, which
// would ask for twenty times the exposure.
TEST(AutoExposure, SecondRoadLeavesRawFramesAlone)
{
    constexpr double kExposureMs = 20.0;
    PluggedCameras cameras({0x31200});
    cameras.camera(0).setScene(outside::cooled::Scene{0.0});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetMode(handle, 21));
    ASSERT_TRUE(qCamSetAutoExposure(handle, 1));
    Frame frame;
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    ASSERT_TRUE(waitForFrame(handle, frame)) << "a first frame, counted for automatic exposure";
    qCamStopCapture(handle);

    ASSERT_TRUE(qCamSetExposure(handle, kExposureMs));
    ASSERT_TRUE(qCamSetGain(handle, 0));
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    for (int taken = 0; taken < 3; ++taken) ASSERT_TRUE(waitForFrame(handle, frame));
    EXPECT_EQ(qCamGetExposure(handle), kExposureMs);
    EXPECT_EQ(int{qCamGetGain(handle)}, 0);
    qCamStopCapture(handle);
}

TEST(Cooler, ReachesItsTargetOnTheThermalModel)
{
    PluggedCameras cameras({0x50100});
    qCamHandle handle = cameras.open().at(0);
    platform::FastForwardClock clock(1000);
    EXPECT_TRUE(qCamSetTargetTemperature(handle, -80.0));  // kept at -50
    ASSERT_TRUE(qCamSetTargetTemperature(handle, -10.0));
    ASSERT_TRUE(qCamBeginCooling(handle));
    EXPECT_FALSE(qCamBeginCooling(handle));  // its thread runs
    // The regulation thread moves the camera's clock by its own sleeps, one millisecond at a
    // time: five minutes of the camera's time are 300 000 turns of its loop, which run without
    // handing the processor on, however busy the machine.
    clock.runUntil(clock.now() + 300000);
    ASSERT_TRUE(clock.waitAtStop(std::chrono::minutes(3)))
        << "five minutes of the cooler's regulation on the camera's clock; it came to " << clock.now() << " ms";
    double celsius = 0;
    std::uint8_t power = 0;
    ASSERT_TRUE(qCamGetCoolerStatus(handle, &celsius, &power));
    EXPECT_NEAR(celsius, -10.0, 1.0);
    EXPECT_NEAR(cameras.camera(0).sensorTemperature(), -10.0, 1.0);
    EXPECT_GT(power, 30);
    EXPECT_LT(power, 70);
    clock.runFreely();
    qCamStopCooling(handle);
    EXPECT_FALSE(qCamGetCoolerStatus(handle, &celsius, &power));
    EXPECT_EQ(cameras.camera(0).coolerDrive(), 0);
}

TEST(Cooler, UninitEndsTheRegulationThread)
{
    PluggedCameras cameras({0x20100});
    qCamHandle handle = cameras.open().at(0);
    platform::ManualClock clock(1000);
    ASSERT_TRUE(qCamBeginCooling(handle));
    EXPECT_TRUE(qCamGetCoolerStatus(handle, nullptr, nullptr));
    qCamUninit();  // returns once the thread has written drive 0 and ended
    EXPECT_EQ(cameras.camera(0).coolerDrive(), 0);
}

TEST(Cooler, SelfRegulatingFamiliesAreSwitchedOnAndOff)
{
    PluggedCameras cameras({0xB1600, 0x40100});
    const auto handles = cameras.open();
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_FALSE(qCamSetTargetTemperature(handles[0], -20.0));
    ASSERT_TRUE(qCamBeginCooling(handles[0]));
    EXPECT_TRUE(cameras.camera(0).coolerOn());
    qCamStopCooling(handles[0]);
    EXPECT_FALSE(cameras.camera(0).coolerOn());
    EXPECT_FALSE(qCamBeginCooling(handles[1]));  // no cooler the library drives
}

}  // namespace
}  // namespace qcam::testing
