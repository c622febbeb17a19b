#include <gtest/gtest.h>

#include "Frame2010.h"

using namespace CameraDevice;

namespace {

// A row of 16 samples whose sample i is 10 * i, at each output width the library bins to;
// 16-bit samples carry the same values in their upper byte.
TEST(Frame2010, RawStageIsBinnedToTheModeWidthKeepingColours)
{
    struct Case {
        int outputWidth;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {16, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}},
        {8, {10, 20, 50, 60, 90, 100, 130, 140}},  // each 4 give 2: (s0 + s2) / 2, (s1 + s3) / 2
        {2, {40, 50}},                             // each 16 give 2: (s0 + s8) / 2, (s1 + s9) / 2
    };
    for (const bool wide : {false, true}) {
        std::vector<std::uint8_t> row;
        for (int i = 0; i < 16; ++i) {
            if (wide)
                row.push_back(0x70);  // the lower 4 bits of the 12-bit sample, not shown
            row.push_back(static_cast<std::uint8_t>(10 * i));
        }
        std::vector<std::uint8_t> twoRows = row;
        twoRows.insert(twoRows.end(), row.begin(), row.end());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.outputWidth) + (wide ? " wide" : ""));
            std::vector<std::uint8_t> out;
            ASSERT_TRUE(stageZeroMosaic(twoRows.data(), 16, 2, wide, c.outputWidth, out));
            std::vector<std::uint8_t> expected = c.expected;
            expected.insert(expected.end(), c.expected.begin(), c.expected.end());
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(Frame2010, RawStageGeometryThatDoesNotFitIsRefused)
{
    const std::vector<std::uint8_t> frame(64, 1);
    std::vector<std::uint8_t> out{7};
    EXPECT_FALSE(stageZeroMosaic(frame.data(), 16, 2, false, 6, out));  // 16 / 6 is no whole group
    EXPECT_FALSE(stageZeroMosaic(frame.data(), 16, 2, false, 3, out));  // odd output width
    EXPECT_FALSE(stageZeroMosaic(frame.data(), 16, 0, false, 8, out));
    EXPECT_FALSE(stageZeroMosaic(nullptr, 16, 2, false, 8, out));
    EXPECT_EQ(out, std::vector<std::uint8_t>{7});
}

// Even rows G R G R at frame speed 0, R G R G at the others.
TEST(Frame2010, MosaicFollowsTheFrameSpeed)
{
    EXPECT_EQ(zathBayerCode(0), 514);
    EXPECT_EQ(zathBayerCode(1), 512);
    EXPECT_EQ(zathBayerCode(2), 512);
}

TEST(Frame2010, AutoExposureTakesFixedStepsWithinItsLongestExposure)
{
    struct Case {
        int luminance;
        int target;
        int rows;
        AutoExposureDecision expected;
    };
    const Case cases[] = {
        {105, 100, 500, {0, 500, 0, false}},    {110, 100, 500, {2, 498, 0, false}},
        {60, 100, 500, {2, 502, 0, false}},     {150, 100, 500, {4, 496, 0, false}},
        {0, 99, 500, {4, 504, 0, false}},       {0, 100, 500, {12, 512, 0, false}},
        {250, 100, 500, {16, 484, 0, false}},   {0, 200, 500, {20, 520, 0, false}},
        {254, 0, 500, {20, 480, 0, false}},     {255, 0, 500, {0, 500, 0, true}},
        {40, 100, 1049, {4, 1050, 2, false}},   // too dark by 60 at 1049: 1053 held at 1050, gain up
        {200, 100, 3, {12, 1, -2, false}},      // too bright near the shortest: gain down
    };
    for (const Case& c : cases) {
        const AutoExposureDecision decision = decideAutoExposure2010(c.luminance, c.target, c.rows);
        SCOPED_TRACE("luminance " + std::to_string(c.luminance) + " target " + std::to_string(c.target));
        EXPECT_EQ(decision.step, c.expected.step);
        EXPECT_EQ(decision.newRows, c.expected.newRows);
        EXPECT_EQ(decision.gainChange, c.expected.gainChange);
        EXPECT_EQ(decision.runOver, c.expected.runOver);
    }
}

}  // namespace
