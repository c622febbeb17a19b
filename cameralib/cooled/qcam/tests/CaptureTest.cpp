#include <gtest/gtest.h>

#include "CooledTestSupport.h"

namespace qcam::testing {
namespace {

TEST(Capture, LiveFramesFromAFamily4CameraOnQCyUsb)
{
    PluggedCameras cameras({0x40100});
    ASSERT_EQ(cameras.open().size(), 1u);
    qCamHandle handle = cameras.handleOf(0x40100);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handle, frame));
    EXPECT_EQ(frame.width, 1280u);
    EXPECT_EQ(frame.height, 960u);
    EXPECT_EQ(frame.bitsPerPixel, 8u);
    qCamStopCapture(handle);
}

}  // namespace
}  // namespace qcam::testing
