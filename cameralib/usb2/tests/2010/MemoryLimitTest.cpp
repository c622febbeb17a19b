// A process whose allocator refuses blocks over 12 MiB, as a machine short of memory does:
// every export answers, none ends the process. The Zath camera's frame buffers (10 MiB each)
// can be had, but not, in its full-frame mode, the colour image (14 MiB) or a still's work
// buffer (15 MiB): it streams without live frames and its stills report the memory they
// lack. (The sanitizers' throwing operator new ends the process instead of throwing, so
// only allocations that may fail are made on these paths.)

#include "AllocationLimit.h"
#include "Client2010.h"

#include <platform/Log.h>

#include <thread>

OVIK_ALLOCATION_LIMIT_MB(12)

namespace tqvorere2010::testing {
namespace {

constexpr std::uint32_t kFrameReadMessage = 0xC323;

class MemoryLimit2010 : public Camera2010Test {
protected:
    void SetUp() override
    {
        OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT();
    }

    // Waits, within bounds, for `count` complete frames read by the capture thread.
    bool waitForCompleteReads(int count)
    {
        platform::WindowMessage message;
        for (int seen = 0; seen < count;) {
            if (!window.waitMessage(message, 10000)) return false;
            seen += message.id == kFrameReadMessage && message.lParam == kFrameComplete;
        }
        return true;
    }
};

TEST_F(MemoryLimit2010, StreamsWithoutColourImagesAndStillsReportTheMemoryTheyLack)
{
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    plug(kSorbat, 0, 15.0);
    Client library(TQVORERE_ZATH_PATH);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 1, nullptr, window.handle()), kOk);
    library.CameraSetVideoMessage(static_cast<int>(kFrameReadMessage));
    ASSERT_EQ(library.CameraPlay(), kOk);
    ASSERT_TRUE(waitForCompleteReads(3)) << "the camera streams";
    int rows = 0;
    EXPECT_EQ(library.CameraSetExposureTime(300), kOk);
    EXPECT_EQ(library.CameraGetExposureTime(&rows), kOk);
    std::vector<std::uint8_t> frame(2560 * 1944);
    EXPECT_EQ(library.CameraGetImageDate(frame.data()), kNoMemory);
    EXPECT_EQ(library.CameraSaveCurrentImage(stateFile("current").c_str(), kCaptureBmp, 80), kNoMemory);
    EXPECT_EQ(library.CameraCaptureFile(stateFile("still").c_str(), kCaptureBmp, 80), kNoMemory);
    ASSERT_TRUE(waitForCompleteReads(3)) << "streaming resumes after the still";
    EXPECT_EQ(recorder.frames().size(), 0U) << "no frame without its colour image";
    EXPECT_EQ(library.CameraPause(), kOk);
    EXPECT_EQ(library.CameraStop(), kOk);
    EXPECT_EQ(library.CameraUnInit(), kOk);
}

}  // namespace
}  // namespace tqvorere2010::testing
