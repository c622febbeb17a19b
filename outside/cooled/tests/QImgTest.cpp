// The image library: roles and sizes of its operations on small frames with known values.

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include <qImg/qImg.h>

#include "QImgRows.h"

namespace {

// A mosaic of one colour seen through a pattern: red, green and blue sites hold 200, 100, 50.
std::vector<std::uint8_t> flatMosaic(int w, int h, int pattern)
{
    // The columns of this table are the block's sites in reading order and its numbers index the
    // values below. Pattern 20 starts its even rows with 100, 200 and its odd rows with 50, 100.
    static constexpr int kLayouts[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    const std::uint8_t values[3] = {200, 100, 50};
    std::vector<std::uint8_t> mosaic(strideOf(w, 8) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mosaic[y * strideOf(w, 8) + x] = values[kLayouts[pattern / 10 - 1][(y & 1) * 2 + (x & 1)]];
    return mosaic;
}

// Each colour is constant over the whole mosaic, so averaging sites of one colour gives that
// colour back whatever the weights. One expectation can therefore serve all four methods.
TEST(QImgDemosaic, EveryPatternAndMethodGivesTheMosaicColour)
{
    constexpr int w = 16, h = 12;
    for (int pattern : {10, 20, 30, 40}) {
        const auto mosaic = flatMosaic(w, h, pattern);
        for (int method : {10, 20, 30, 40}) {
            // Method 40 gives one pixel for each 2 x 2 block, here 8 x 6 instead of 16 x 12.
            const int outW = method == 40 ? w / 2 : w, outH = method == 40 ? h / 2 : h;
            std::vector<std::uint8_t> rgb(strideOf(outW, 24) * outH);
            ASSERT_EQ(qImgFunc_4116767A(mosaic.data(), w, h, 8, rgb.data(), pattern, method), 0);
            // The pixel in the middle has neighbours on every side, so the check does not depend
            // on how a method treats the border. At full size it is pixel (8, 6), at byte 48 * 6 +
            // 24 = 312.
            const std::uint8_t* centre = rgb.data() + strideOf(outW, 24) * (outH / 2) + 3 * (outW / 2);
            EXPECT_EQ(centre[0], 200) << pattern << " " << method;
            EXPECT_EQ(centre[1], 100) << pattern << " " << method;
            EXPECT_EQ(centre[2], 50) << pattern << " " << method;
        }
    }
}

TEST(QImgGeometry, FlipCropAndDepth)
{
    // 3 x 2 pixels of 24 bits: rows padded to 12 bytes.
    std::vector<std::uint8_t> frame(12 * 2, 0);
    // Only the first byte of each pixel is set: 0, 1, 2 in the top row and 10, 11, 12 in the
    // bottom row. The value alone then tells which pixel arrived.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) frame[y * 12 + 3 * x] = static_cast<std::uint8_t>(10 * y + x);
    std::vector<std::uint8_t> out(frame.size());
    qImgFlip(frame.data(), 3, 2, 24, out.data(), 1, 0);  // rows
    EXPECT_EQ(out[0], 10);
    qImgFlip(frame.data(), 3, 2, 24, out.data(), 0, 1);  // columns
    EXPECT_EQ(out[0], 2);
    // Source and destination are the same buffer here. The earlier flips wrote to out, so frame
    // still holds its first values and its last pixel, 12, must come first.
    qImgFlip(frame.data(), 3, 2, 24, frame.data(), 1, 1);  // in place, both
    EXPECT_EQ(frame[0], 12);

    std::vector<std::uint8_t> grey(strideOf(5, 8) * 4);
    // The loop fills the padding too, so the byte at row y, column x holds 8 * y + x.
    for (int i = 0; i < 4 * 8; ++i) grey[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> area(strideOf(2, 8) * 2);
    ASSERT_EQ(qImgCrop(grey.data(), 5, 4, 8, area.data(), 2, 1, 2, 2), 0);
    // The area starts at column 2 of row 1. Its own rows are 4 bytes apart, so index 4 + 1 is its
    // second row and second column, taken from row 2, column 3 of the source.
    EXPECT_EQ(area[0], 8 + 2);
    EXPECT_EQ(area[4 + 1], 16 + 3);
    // Columns 4 and 5 are asked for, but the frame ends at column 4, so the call must report
    // failure with a non-zero result.
    EXPECT_NE(qImgCrop(grey.data(), 5, 4, 8, area.data(), 4, 1, 2, 2), 0);  // past the edge

    // The reduction keeps the high byte and does not round: 0x0080 is half a step of the 8-bit
    // result and still gives 0x00.
    const std::vector<std::uint16_t> deep{0x12F0, 0xFF01, 0x0080, 0};
    std::vector<std::uint8_t> high(4);
    ASSERT_EQ(qImgAdaptBpp(reinterpret_cast<const std::uint8_t*>(deep.data()), 4, 1, 16, high.data(), 8), 0);
    EXPECT_EQ(high, (std::vector<std::uint8_t>{0x12, 0xFF, 0x00, 0x00}));
}

TEST(QImgLevels, StatisticsCountEverySampleOfPaddedRows)
{
    constexpr int w = 3, h = 2;
    std::vector<std::uint8_t> rgb(strideOf(w, 24) * h, 0xEE);  // padding bytes 0xEE are not samples
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) rgb[y * strideOf(w, 24) + i] = 7;
    // One set of 256 counters takes all three channels, so the 3 x 2 pixels must add up to 18
    // entries at level 7.
    std::array<std::uint32_t, 256> counters{};
    ASSERT_EQ(qImgGetLevelStats(rgb.data(), w, h, 24, counters.data(), 0, 0, 0), 0);
    EXPECT_EQ(counters[7], 3u * w * h);
    // Each 9-byte row is followed by 3 bytes of padding. Counting whole strides would show up
    // here.
    EXPECT_EQ(counters[0xEE], 0u);
}

TEST(QImgTables, NeutralParametersGiveIdentityTables)
{
    std::vector<std::uint8_t> tone8(256);
    // The 16-bit tables have one two-byte entry for each possible sample, the 8-bit table one
    // byte.
    std::vector<std::uint16_t> tone16(65536), level16(65536);
    ASSERT_EQ(qImgFunc_11D4240C(8, 1.0, 1000000.0, 0.0, tone8.data()), 0);
    ASSERT_EQ(qImgFunc_11D4240C(16, 1.0, 1000000.0, 0.0, tone16.data()), 0);
    const double levels[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    ASSERT_EQ(qImgFunc_B8D04ADF(16, levels, level16.data(), 0, 0), 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(tone8[i], i);
    // A step of 97 keeps the loop short, and being odd it still reaches varied low and high bytes.
    for (int i = 0; i < 65536; i += 97) {
        ASSERT_EQ(tone16[i], i);
        ASSERT_EQ(level16[i], i);
    }
    // A gamma of 2.2 lifts the middle; contrast steepens around it.
    ASSERT_EQ(qImgFunc_11D4240C(8, 2.2, 1000000.0, 0.0, tone8.data()), 0);
    EXPECT_GT(tone8[64], 64);
    EXPECT_EQ(tone8[255], 255);

    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The table has a three-byte entry for each 24-bit pixel value, 48 MiB in all.
    std::vector<std::uint8_t> colour(3u << 24);
    ASSERT_EQ(qImgFunc_9D0F8015(0, identity, 0.0, 0.0, 1.0, colour.data()), 0);
    // The pixel value is the entry number, with the first channel in its lowest byte: entry
    // 0x0A141E must hold 0x1E, 0x14, 0x0A in that order.
    for (std::size_t pixel : {0x000000u, 0x0A141Eu, 0xFF8001u, 0xFFFFFFu}) {
        const std::uint8_t* entry = colour.data() + pixel * 3;
        EXPECT_EQ(entry[0], pixel & 0xFF);
        EXPECT_EQ(entry[1], (pixel >> 8) & 0xFF);
        EXPECT_EQ(entry[2], pixel >> 16);
    }
    // Saturation 0 turns every entry grey.
    ASSERT_EQ(qImgFunc_9D0F8015(0, identity, 0.0, 0.0, 0.0, colour.data()), 0);
    // Pure red has the most unequal channels, so equal results show that the colour is gone. The
    // grey level itself is not checked.
    const std::uint8_t* red = colour.data() + 0x0000FFu * 3;
    EXPECT_EQ(red[0], red[1]);
    EXPECT_EQ(red[1], red[2]);
}

TEST(QImgTables, TheTransformTermsSumToTheColourMap)
{
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<std::vector<std::int32_t>> terms(9, std::vector<std::int32_t>(65536));
    // The call takes nine separate pointers. They point into terms, which must keep its size and
    // stay alive while they are used.
    std::int32_t* arrays[9];
    for (int i = 0; i < 9; ++i) arrays[i] = terms[i].data();
    ASSERT_EQ(qImgFunc_C80D5D79(0, identity, 2.0, 0.5, 1.0, arrays), 0);
    // out0 = T8[s0] + T7[s1] + T6[s2], with red doubled; out2 = T2 + T1 + T0, blue halved.
    EXPECT_EQ(terms[8][1000] + terms[7][2000] + terms[6][3000], 2000);
    // The middle output has no factor of its own, so its sample of 2000 comes back unchanged.
    // Every output adds three tables, the highest numbered one indexed by the first sample.
    EXPECT_EQ(terms[5][1000] + terms[4][2000] + terms[3][3000], 2000);
    EXPECT_EQ(terms[2][1000] + terms[1][2000] + terms[0][3000], 1500);
}

// A matrix that holds the sensor's own balance (its rows sum to 1.70, 0.78 and 1.51) over a
// black level of 15: a clipped white, full scale in every sample, comes out white in the
// table and in the transform, not in the tint of the rows.
TEST(QImgTables, ClippedWhiteComesOutWhite)
{
    // Applied as it stands, the second row would bring white to only about 0.78 * 255 = 198, and
    // the other two rows would run past full scale.
    const double ownBalance[9] = {2.16961, -0.3274, -0.14648, -0.26375, 1.55354, -0.51154, 0.06617, -0.432, 1.87374};
    std::vector<std::uint8_t> colour(3u << 24);
    ASSERT_EQ(qImgFunc_9D0F8015(15, ownBalance, 1.0, 1.0, 1.0, colour.data()), 0);
    const std::uint8_t* white = colour.data() + 0xFFFFFFu * 3;
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[1], 255);
    EXPECT_EQ(white[2], 255);

    std::vector<std::vector<std::int32_t>> terms(9, std::vector<std::int32_t>(65536));
    std::int32_t* arrays[9];
    for (int i = 0; i < 9; ++i) arrays[i] = terms[i].data();
    ASSERT_EQ(qImgFunc_C80D5D79(15, ownBalance, 1.0, 1.0, 1.0, arrays), 0);
    // Full scale above the black level of 15 x 256; every output within a level of 8 bits of
    // full scale.
    constexpr int s = 65535 - 15 * 256;
    // The tables are indexed by the sample after the black level is taken off, so full scale is
    // entry 65535 - 3840 = 61695. Only a lower bound is checked, as a sum may pass 65535.
    EXPECT_GE(terms[8][s] + terms[7][s] + terms[6][s], 65535 - 256);
    EXPECT_GE(terms[5][s] + terms[4][s] + terms[3][s], 65535 - 256);
    EXPECT_GE(terms[2][s] + terms[1][s] + terms[0][s], 65535 - 256);
}

TEST(QImgMosaic, PlanesSplitAndMergeBack)
{
    constexpr int w = 6, h = 4;
    std::vector<std::uint16_t> frame(w * h);
    // All samples differ, so one that lands in the wrong place cannot go unnoticed.
    for (int i = 0; i < w * h; ++i) frame[i] = static_cast<std::uint16_t>(1000 + i);
    const std::size_t planeBytes = strideOf(w / 2, 16) * (h / 2);
    std::vector<std::vector<std::uint8_t>> planes(4, std::vector<std::uint8_t>(planeBytes));
    auto* bytes = reinterpret_cast<std::uint8_t*>(frame.data());
    ASSERT_EQ(qImgFunc_04A1D286(bytes, w, h, 16, 10, planes[0].data(), planes[1].data(), planes[2].data(),
                                planes[3].data()), 0);
    // Plane 3 holds the odd columns of the odd rows. Its first sample is column 1 of row 1, 1000 +
    // 6 + 1 = 1007.
    EXPECT_EQ(reinterpret_cast<std::uint16_t*>(planes[3].data())[0], 1000 + w + 1);
    std::vector<std::uint16_t> merged(w * h);
    ASSERT_EQ(qImgFunc_3BB3ED86(reinterpret_cast<std::uint8_t*>(merged.data()), w, h, 16, 10, planes[0].data(),
                                planes[1].data(), planes[2].data(), planes[3].data()), 0);
    // Both sides are even and a row of 12 bytes needs no padding, so the four planes cover the
    // whole frame and the merge must restore all of it from zeros.
    EXPECT_EQ(merged, frame);
}

TEST(QImgWhiteBalance, GainsBringRedAndBlueToGreen)
{
    const auto mosaic = flatMosaic(8, 8, 10);  // red 200, green 100, blue 50
    double gain1 = 0, gain2 = 0;
    ASSERT_EQ(qImgFunc_789E026E(mosaic.data(), 8, 8, 8, 10, 0, 0, 0, 0, 0, &gain1, &gain2), 0);
    // The first gain belongs to red, 100 / 200, and the second to blue, 100 / 50. Green is the
    // reference and has no gain of its own.
    EXPECT_DOUBLE_EQ(gain1, 0.5);
    EXPECT_DOUBLE_EQ(gain2, 2.0);
}

}  // namespace
