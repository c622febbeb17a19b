// A process whose allocator refuses blocks over 16 MiB, as a machine short of memory does:
// every export answers an error where a frame's memory cannot be had, and a camera whose
// frames fit streams and snaps. (The sanitizers' throwing operator new ends the process
// instead of throwing, so the library allocates frame-sized blocks only in ways that may fail.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <platform/StateRoot.h>

#include "AllocationLimit.h"
#include "GigeTestBench.h"

OVIK_ALLOCATION_LIMIT_MB(16)

using namespace gigetest;

TEST(MemoryLimit, ACameraWhoseFramesCannotBeAllocatedAnswersErrors)
{
    OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT();
    // 3664 x 2748 colour pixels: each frame buffer takes 30 MB.
    Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{slowCamera("JX237DK")});
    YR_DeviceInfo* list = nullptr;
    int count = 0;
    EXPECT_EQ(YR_EnumerateDevice(&list, &count), YR_SUCCESS);
    ASSERT_EQ(YR_OpenDevice(0), YR_SUCCESS);
    EXPECT_EQ(YR_DevCapInit(0, nullptr), YR_ERR_FAILED) << "frame buffers of 30 MB";
    EXPECT_EQ(YR_StartCapture(0), YR_ERR_CAPTURE_NOT_INIT);
    uint32_t size = 0;
    uint8_t* buffer = nullptr;
    int width = 0, height = 0;
    EXPECT_EQ(YR_GetFrameBuffer(&size, &buffer, &width, &height, 0), YR_ERR_FAILED);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(YR_AKeyWhiteBalance(0), YR_ERR_FAILED);
    EXPECT_EQ(YR_SetResolution(0, 0, 3664, 2748, 0), YR_ERR_FAILED);
    EXPECT_EQ(YR_StopCapture(0), YR_ERR_NOT_CAPTURING);
    EXPECT_EQ(YR_CloseDevice(0), YR_SUCCESS);
}

TEST(MemoryLimit, ACameraWhoseFramesFitStreamsAndSnaps)
{
    OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT();
    Bench bench("JX716DK");
    ASSERT_TRUE(openAndInitialise());
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForFrames(3)) << "no frames within 5 s";
    uint32_t size = 0;
    uint8_t* buffer = nullptr;
    int width = 0, height = 0;
    ASSERT_EQ(YR_GetFrameBuffer(&size, &buffer, &width, &height, 0), YR_SUCCESS);
    const std::string file = platform::stateRoot() + "/snap.bmp";
    EXPECT_EQ(YR_SaveImg(buffer, file.c_str(), width, height, int(size), 0), YR_SUCCESS);
    std::free(buffer);
    EXPECT_EQ(YR_StopCapture(0), YR_SUCCESS);
    EXPECT_EQ(YR_CloseDevice(0), YR_SUCCESS);
}
