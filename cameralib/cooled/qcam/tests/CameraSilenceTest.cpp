// How long a capture has waited for its camera (QCAM_PARAM_CAMERA_SILENCE), on each USB road:
// it grows while the camera holds its frame back, and a capture that is over has none.

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include <qCam/OwnParameters.h>

#include "CooledTestSupport.h"

namespace qcam::testing {
namespace {

// The silence the capture reports; -1 when it reports that no capture runs.
std::int64_t silenceOf(qCamHandle handle)
{
    std::uint32_t milliseconds = 0;
    return qCamGetParam(handle, QCAM_PARAM_CAMERA_SILENCE, &milliseconds) == 0 ? std::int64_t{milliseconds} : -1;
}

// A generous bound for a capture's steps under the sanitizers on a loaded machine.
constexpr std::chrono::seconds kStepLimit{60};

class CameraSilence : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(CameraSilence, GrowsWhileTheCameraHoldsItsFrameAndEndsWithTheCapture)
{
    PluggedCameras cameras({GetParam()});
    const qCamHandle handle = cameras.open().at(0);
    auto& camera = cameras.camera(0);
    // One sensor frame makes the single frame (second road: an exposure beyond the window it
    // averages over), the second road's at its smallest readout mode.
    ASSERT_TRUE(qCamSetExposure(handle, 1000));
    if (GetParam() == 0x31200) {
        ASSERT_TRUE(qCamSetMode(handle, 21));
    }
    std::uint32_t value = 0;
    EXPECT_EQ(silenceOf(handle), -1) << "before any capture";
    EXPECT_EQ(qCamSetParam(handle, QCAM_PARAM_CAMERA_SILENCE, &value), 1) << "it cannot be set";

    camera.holdNextFrame();
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    ASSERT_TRUE(eventually([&] { return camera.holdsFrame(); }, "the camera holding its frame", kStepLimit));
    EXPECT_GE(silenceOf(handle), 0) << "the capture runs";
    EXPECT_TRUE(eventually([&] { return silenceOf(handle) >= 1000; }, "a second of silence", kStepLimit));

    camera.releaseHeldFrame();
    EXPECT_TRUE(eventually([&] { return silenceOf(handle) == -1; }, "the capture over once its frame is made",
                           kStepLimit));
    Frame frame;
    EXPECT_TRUE(waitForFrame(handle, frame)) << "the frame waits for the client";
    EXPECT_EQ(silenceOf(handle), -1);
}

// A camera on qCyUsb (first and second road) and one on qWinUsb.
INSTANTIATE_TEST_SUITE_P(Roads, CameraSilence, ::testing::Values(0x40100u, 0x31200u, 0x10110u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) { return typeTestName(info.param); });

}  // namespace
}  // namespace qcam::testing
