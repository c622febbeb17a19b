/*
 * Tests the single image steps without a camera or a loaded library, by calling the functions
 * directly on small images built in memory. Raw input is one byte a sample; colour images hold
 * blue, green and red bytes in that order, and most steps change them in place. The inputs are
 * chosen so that the exact result can be worked out by hand, including edge cases such as zero
 * gains, windows off the image and coordinates outside it. Each test makes its own data, so the
 * order of the tests does not matter.
 */
#include "AutoExposure.h"
#include "ColourSteps.h"
#include "DeadPixels.h"
#include "Demosaic.h"

#include <gtest/gtest.h>

#include <vector>

namespace tqvorere {
namespace {

// A raw mosaic of one colour: G R G R on even rows, B G B G on odd rows.
std::vector<uint8_t> mosaicOf(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raw[y * width + x] = (y % 2 == 0) ? (x % 2 == 0 ? green : red) : (x % 2 == 0 ? blue : green);
    return raw;
}

// The border is the width of the edge strip left out of the comparison; 0 means that the method
// must be right up to the outermost pixels.
struct DemosaicCase {
    DemosaicMethod method;
    int border;
};

class DemosaicMethods : public ::testing::TestWithParam<DemosaicCase> {};

TEST_P(DemosaicMethods, FlatColourComesBackInsideTheBorderInBlueGreenRedOrder)
{
    const int width = 16, height = 12;
    const auto raw = mosaicOf(width, height, 200, 90, 30);
    // The fill value 7 occurs in none of the expected colours, so a pixel that the method leaves
    // unwritten is caught.
    std::vector<uint8_t> bgr(width * height * 3, 7);
    // An empty vector is enough for all three methods; the caller need not size it.
    std::vector<int16_t> green;
    demosaic(GetParam().method, raw.data(), bgr.data(), width, height, green);
    const int b = GetParam().border;
    // With a border of 2 this compares columns 2 to 13 and rows 2 to 9 of the 16 x 12 image.
    for (int y = b; y < height - b; ++y) {
        for (int x = b; x < width - b; ++x) {
            const uint8_t* p = &bgr[(y * width + x) * 3];
            ASSERT_EQ(p[0], 30) << "blue at " << x << "," << y;
            ASSERT_EQ(p[1], 90) << "green at " << x << "," << y;
            ASSERT_EQ(p[2], 200) << "red at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllMethods, DemosaicMethods,
                         ::testing::Values(DemosaicCase{DemosaicMethod::Bilinear, 1},
                                           DemosaicCase{DemosaicMethod::Adaptive, 2},
                                           DemosaicCase{DemosaicMethod::EdgeDirected, 0}));

TEST(Demosaic, BilinearGreyHundredWithBlackBorder)
{
    const int width = 8, height = 6;
    // With all samples equal, the mosaic pattern has no influence, and any average of neighbours
    // is again 100.
    const std::vector<uint8_t> raw(width * height, 100);
    std::vector<uint8_t> bgr(width * height * 3, 7);
    std::vector<int16_t> green;
    demosaic(DemosaicMethod::Bilinear, raw.data(), bgr.data(), width, height, green);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The outer ring must be written as 0; were it merely skipped, it would still hold the
            // 7 from above.
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(bgr[(y * width + x) * 3 + c], border ? 0 : 100) << x << "," << y;
        }
    }
}

TEST(Demosaic, MethodBytesOtherThanOneAndTwoAreBilinear)
{
    EXPECT_EQ(demosaicMethodFromByte(1), DemosaicMethod::Adaptive);
    EXPECT_EQ(demosaicMethodFromByte(2), DemosaicMethod::EdgeDirected);
    EXPECT_EQ(demosaicMethodFromByte(0), DemosaicMethod::Bilinear);
    EXPECT_EQ(demosaicMethodFromByte(9), DemosaicMethod::Bilinear);
}

// Red twice green once the black level of 8 is off.
TEST(WhiteBalance, RedTwiceGreenHalvesTheRedGain)
{
    const int width = 8, height = 8;
    std::vector<uint8_t> bgr(width * height * 3);
    // Red over green is (208 - 8) / (108 - 8) = 2, so the red gain becomes 64 / 2 = 32. Without
    // the black level taken off, 208 / 108 would give about 33.
    for (size_t i = 0; i < bgr.size(); i += 3) {
        bgr[i] = 108;
        bgr[i + 1] = 108;
        bgr[i + 2] = 208;
    }
    Gains gains;
    measureWhiteBalance(bgr.data(), width, height, {0, 0, width, height}, gains);
    EXPECT_EQ(gains.red, 32);
    EXPECT_EQ(gains.green, 64);
    EXPECT_EQ(gains.blue, 64);
}

TEST(WhiteBalance, WindowWithoutRedOrOutsideTheImageKeepsTheGains)
{
    const int width = 8, height = 8;
    std::vector<uint8_t> bgr(width * height * 3, 0);
    for (size_t i = 0; i < bgr.size(); i += 3)
        bgr[i + 1] = 100;
    // Three different start values, not all neutral, so that a reset to 64 would be noticed as
    // well as a new measurement.
    Gains gains{74, 64, 96};
    measureWhiteBalance(bgr.data(), width, height, {0, 0, width, height}, gains);
    // The window starts at -5000 and 60000, far off the 8 x 8 image. Both calls work on the same
    // gains, so a change by either one fails the checks.
    measureWhiteBalance(bgr.data(), width, height, {-5000, 60000, 70000, 9}, gains);
    EXPECT_EQ(gains.red, 74);
    EXPECT_EQ(gains.green, 64);
    EXPECT_EQ(gains.blue, 96);
}

TEST(ColourMatrix, SaturationZeroGivesEqualChannels)
{
    // Three clearly different channels; only their equality afterwards is checked, not the grey
    // level they end at.
    std::vector<uint8_t> pixel = {60, 90, 200};
    ColourMatrix(Gains{64, 64, 64}, 0).apply(pixel.data(), 1);
    EXPECT_EQ(pixel[0], pixel[1]);
    EXPECT_EQ(pixel[1], pixel[2]);
}

TEST(ColourMatrix, BlackLevelIsRemoved)
{
    std::vector<uint8_t> pixel = {8, 8, 8};
    ColourMatrix(Gains{64, 64, 64}, 128).apply(pixel.data(), 1);
    EXPECT_EQ(pixel, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ColourMatrix, ZeroGainRemovesItsChannelInsteadOfDividingByZero)
{
    // Blue and green sit at the black level of 8 and add nothing, so light left in any channel
    // could come only from the red 200, whose gain is 0.
    std::vector<uint8_t> pixel = {8, 8, 200};
    ColourMatrix(Gains{0, 64, 64}, 128).apply(pixel.data(), 1);
    EXPECT_EQ(pixel, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ColourMatrix, LargestSixteenBitGainsDoNotOverflow)
{
    std::vector<uint8_t> pixel = {9, 9, 9};
    // At the normal gain of 64 the limit is 16320 / 64 = 255, the whole byte range. At 65535 the
    // integer division gives 0, so even an input of 9 ends up black.
    ColourMatrix(Gains{65535, 65535, 65535}, 255).apply(pixel.data(), 1);
    EXPECT_EQ(pixel, (std::vector<uint8_t>{0, 0, 0})) << "the input limit 16320 / gain is 0";
}

TEST(ToneTable, ContrastZeroGammaHundredIsIdentity)
{
    // The first argument is gamma in hundredths, so 100 is an exponent of 1; the second is
    // contrast.
    const ToneTable table = buildToneTable(100, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i);
}

TEST(ToneTable, ContrastHundredIsTheSCurve)
{
    const ToneTable table = buildToneTable(100, 100);
    EXPECT_EQ(table[0], 0);
    // With y = 64 / 255, 2 y^2 scaled back to 255 is 2 * 64 * 64 / 255 = 32.1, stored as 32.
    EXPECT_EQ(table[64], 32);   // 2 y^2 below the middle
    EXPECT_EQ(table[255], 255);
}

TEST(Flip, MirrorAndRowReversal)
{
    std::vector<uint8_t> bgr = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};  // 2 x 2
    mirrorRows(bgr.data(), 2, 2);
    EXPECT_EQ(bgr, (std::vector<uint8_t>{2, 2, 2, 1, 1, 1, 4, 4, 4, 3, 3, 3}));
    std::vector<uint8_t> scratch;
    // This works on the mirrored image. Rows 1 2 / 3 4 became 2 1 / 4 3 and now become 4 3 / 2 1,
    // a turn by 180 degrees. The scratch buffer may start empty.
    reverseRowOrder(bgr.data(), 2, 2, scratch);
    EXPECT_EQ(bgr, (std::vector<uint8_t>{4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1}));
}

TEST(DeadPixels, BrightestSamplesOfADarkFrameAreFoundAndRepaired)
{
    const int width = 32, height = 16;
    std::vector<uint8_t> raw(width * height, 3);
    raw[5 * width + 10] = 250;
    raw[9 * width + 21] = 240;
    // Two pixels are asked for, which puts the threshold at the second brightest sample, 240. Only
    // samples above it are taken, so just the 250 at 10,5 is found.
    const auto table = detectDeadPixels(raw.data(), width, height, 2, 5);
    ASSERT_EQ(table.size(), 1u) << "the threshold level itself is not taken";
    EXPECT_EQ(table[0].x, 10);
    EXPECT_EQ(table[0].y, 5);
    // The table is written by hand to include the second bright pixel. The entry at 9000,9000 lies
    // outside the image and must be skipped without touching memory there.
    correctDeadPixels(raw.data(), width, height, {{10, 5}, {21, 9}, {9000, 9000}});
    EXPECT_EQ(raw[5 * width + 10], 3);
    EXPECT_EQ(raw[9 * width + 21], 3);
}

TEST(DeadPixels, TooFewBrightSamplesFindNothing)
{
    const int width = 32, height = 16;
    std::vector<uint8_t> raw(width * height, 2);
    raw[5 * width + 10] = 250;
    // Asking for 100 pixels when only one stands out gives an empty table, not a table with that
    // single pixel.
    EXPECT_TRUE(detectDeadPixels(raw.data(), width, height, 100, 5).empty());
}

// The first group is the state and the measured brightness before the step. The fields ending in 2
// are the state expected after it, and changes is the expected return value.
struct AeCase {
    const char* name;
    int brightness, average, exposure, gain;
    bool changes;
    int average2, exposure2, gain2;
};

class AutoExposureSteps : public ::testing::TestWithParam<AeCase> {};

TEST_P(AutoExposureSteps, OneStep)
{
    const AeCase& c = GetParam();
    AutoExposureState state{c.average, c.exposure, c.gain};
    int rows = -1;
    EXPECT_EQ(autoExposureStep(state, c.brightness, 120, 27, AutoExposureLimits{}, rows), c.changes);
    EXPECT_EQ(state.average, c.average2);
    EXPECT_EQ(state.exposureRows, c.exposure2);
    EXPECT_EQ(state.gain, c.gain2);
}

// The target is 120 in each row. At 124 nothing moves, not even the average. At gain 0 and one row
// there is nothing left to lower, yet the step reports a change. A brightness of 40 raises only
// the gain, from 10 to 16; black doubles the gain and lengthens the exposure from 300 to 375 rows,
// a factor of 1.25.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoExposureSteps,
    ::testing::Values(
        AeCase{"WithinFourOfTarget", 124, 120, 300, 20, false, 120, 300, 20},
        AeCase{"SaturatedAtGainZeroAndOneRow", 255, 255, 1, 0, true, 90, 1, 0},
        AeCase{"DarkRaisesGainFirst", 40, 60, 300, 10, true, 150, 300, 16},
        AeCase{"BlackDoublesGainAndExposure", 0, 0, 300, 10, true, 150, 375, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoExposure, BrightnessOfAFlatImage)
{
    const std::vector<uint8_t> bgr(64 * 48 * 3, 100);
    // 100 * 0.855 is 85.5, and the fraction is dropped, not rounded up.
    EXPECT_EQ(measureBrightness(bgr.data(), 64, 48), 85);  // the weights sum to 0.855
}

}  // namespace
}  // namespace tqvorere
