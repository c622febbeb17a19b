// A process whose allocator refuses blocks over 56 MiB (the colour table of an
// open camera, 48 MiB, fits), as a machine short of memory does:
// the exports answer errors where a frame's memory cannot be had and the process goes on;
// a camera whose frames fit streams and takes single frames. (The sanitizers' throwing
// operator new ends the process instead of throwing, so the library asks for frame-sized
// blocks only in ways that may fail.)

#include <gtest/gtest.h>

#include "AllocationLimit.h"
#include "CooledTestSupport.h"

OVIK_ALLOCATION_LIMIT_MB(56)

namespace qcam::testing {
namespace {

// 0x32000 frames take 63 MB each; live and single captures answer false, and the camera
// stays usable for calls that need no frame.
TEST(MemoryLimit, ACameraWhoseFramesCannotBeAllocatedAnswersErrors)
{
    OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT();
    PluggedCameras cameras({0x32000});
    const auto handles = cameras.open();
    ASSERT_EQ(handles.size(), 1u);
    const qCamHandle handle = handles[0];
    ASSERT_GT(qCamGetFrameBufferSize(handle), 56u << 20);
    for (const std::uint32_t live : {1u, 0u}) {
        SCOPED_TRACE(live);
        EXPECT_FALSE(qCamBeginCapture(handle, live)) << "frame buffers over the limit";
        std::uint32_t width = 0, height = 0, bits = 0;
        std::uint8_t pixel[4] = {};
        EXPECT_FALSE(qCamGetFrame(handle, pixel, &width, &height, &bits));
        EXPECT_FALSE(qCamSnapshot(handle, pixel, &width, &height, &bits));
        qCamStopCapture(handle);
    }
    EXPECT_TRUE(qCamSetGain(handle, 20));
    EXPECT_EQ(qCamGetGain(handle), 20);
    EXPECT_TRUE(qCamCommunicationTest(handle));
}

TEST(MemoryLimit, ACameraWhoseFramesFitStreamsAndTakesSingleFrames)
{
    OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT();
    PluggedCameras cameras({0x10110});
    const qCamHandle handle = cameras.open().at(0);
    ASSERT_LT(qCamGetFrameBufferSize(handle), 56u << 20);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    EXPECT_TRUE(waitForFrame(handle, frame));
    qCamStopCapture(handle);
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    EXPECT_TRUE(waitForFrame(handle, frame));
    qCamStopCapture(handle);
}

}  // namespace
}  // namespace qcam::testing
