// Opening and streaming through the exported functions against simulated cameras.

#include <gtest/gtest.h>

#include "GigeTestBench.h"

using namespace gigetest;

TEST(Streaming, ColourCameraDeliversFramesOfItsLargestSize)
{
    Bench bench("JX472DK");
    ASSERT_TRUE(openAndInitialise());
    EXPECT_EQ(YR_GetCameraType(0), 7);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForFrames(2));
    EXPECT_EQ(sink.lastWidth(), 2592);
    EXPECT_EQ(sink.lastHeight(), 1944);
    EXPECT_EQ(sink.lastChannels(), 3);
    EXPECT_EQ(YR_StopCapture(0), YR_SUCCESS);
}
