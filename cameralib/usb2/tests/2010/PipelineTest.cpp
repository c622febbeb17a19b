// The 2010 pipeline's steps and tables on small fixtures.

#include "Pipeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace tqvorere2010 {
namespace {

// A gamma of 100 with contrast 0 must give the straight table, since the reduction test below
// passes it in as a tone step that changes nothing.
TEST(Tables2010, ToneTableFromGammaAndContrast)
{
    const auto identity = toneTable(100, 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(identity[static_cast<std::size_t>(i)], i);
    // Contrast pushes bright values up and dark ones down, so one entry from each side is checked,
    // and the bright one also shows the clamp at 255.
    const auto steep = toneTable(100, 100);
    EXPECT_EQ(steep[200], 255);  // 200 + 56, clamped
    EXPECT_EQ(steep[60], 7);     // 60 - 53
}

TEST(Tables2010, GainTablesScaleBySixtyFourths)
{
    // 200 * 74 / 64 is 231.25, truncated to 231. A gain of 64 is unity, and 96 gives 300, which is
    // clamped to 255.
    EXPECT_EQ(gainTable(74)[200], 231);
    EXPECT_EQ(gainTable(64)[200], 200);
    EXPECT_EQ(gainTable(96)[200], 255);
}

TEST(Colour2010, WhiteBalanceOfAGreyWindowIsNeutralAndAWindowWithoutGreenChangesNothing)
{
    std::vector<std::uint8_t> grey(8 * 8 * 3, 128);
    // The gains start at values no grey window would produce, so the three 64s below must have
    // been written by the call.
    WhiteBalanceGains gains{1, 2, 3};
    ASSERT_TRUE(measureWhiteBalance(grey.data(), 8, 8, 0, 0, 8, 8, gains));
    EXPECT_EQ(gains.red, 64);
    EXPECT_EQ(gains.green, 64);
    EXPECT_EQ(gains.blue, 64);

    // Bytes 0 and 2 of each pixel are set and byte 1, green, stays 0, which leaves no green level
    // to balance the other channels against.
    std::vector<std::uint8_t> magenta(8 * 8 * 3, 0);
    for (std::size_t i = 0; i < magenta.size(); i += 3) magenta[i] = magenta[i + 2] = 200;
    gains = {1, 2, 3};
    EXPECT_FALSE(measureWhiteBalance(magenta.data(), 8, 8, 0, 0, 8, 8, gains));
    // A refused measurement leaves the caller's gains alone: red still holds the 1 set before the
    // call.
    EXPECT_EQ(gains.red, 1);
}

TEST(Colour2010, ColourMatrixWithSaturation)
{
    // Unity gain tables keep the per-channel gains out of the result, so only the matrix and the
    // saturation show.
    const std::array<std::array<std::uint8_t, 256>, 3> unity = {gainTable(64), gainTable(64), gainTable(64)};
    std::uint8_t grey[3] = {100, 100, 100};
    applyColourMatrix(grey, 1, unity, 128);
    // The matrix's red column sums to 128, its green and blue columns to 127.
    EXPECT_EQ(grey[2], 100);
    // 100 * 127 / 128 is 99.2, truncated to 99, while red's full 128 / 128 keeps 100.
    EXPECT_EQ(grey[1], 99);
    EXPECT_EQ(grey[0], 99);

    std::uint8_t red[3] = {40, 40, 200};  // blue, green, red
    applyColourMatrix(red, 1, unity, 0);
    EXPECT_EQ(red[0], red[1]);
    EXPECT_EQ(red[1], red[2]) << "saturation 0 leaves grey";
}

TEST(Colour2010, MonochromeIsWeightedGreyPlusSixteen)
{
    std::uint8_t pixel[3] = {0, 0, 255};
    toGrey(pixel, 1);
    // 8432 * 255 is 2150160, shifted right by 15 gives 65, and the offset makes it 81.
    EXPECT_EQ(pixel[0], (8432 * 255 >> 15) + 16);
    EXPECT_EQ(pixel[1], pixel[0]);
}

// Takes the line width and the mode entry from kSorbat's own tables, so the tests run on real
// reduction settings and override just the crop height.
FrameGeometry geometryOf(int mode, bool wide)
{
    FrameGeometry frame;
    frame.lineWidth = kSorbat.lineWidth;
    frame.mode = resolutionMode(kSorbat, mode);
    frame.wide = wide;
    return frame;
}

TEST(Reduction2010, ModeZeroSumsSamplesEightApartAndSaturates)
{
    FrameGeometry frame = geometryOf(0, false);
    // One row is enough, and it keeps the buffer at a single line of 2560 samples.
    frame.mode.cropHeight = 1;
    std::vector<std::uint8_t> row(2560, 0);
    // Samples 0 and 8 add up to 300 and saturate at 255; samples 1 and 9 add up to 50. The sums
    // replace the start of the same row.
    row[0] = 200;
    row[8] = 100;
    row[1] = 20;
    row[9] = 30;
    binRows(row.data(), frame);
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[1], 50);
}

TEST(Reduction2010, DataSelectPicksTheBitsOfTwelveBitSamples)
{
    FrameGeometry frame = geometryOf(0, true);
    frame.mode.cropHeight = 1;
    const auto tone = toneTable(100, 0);
    // Select 2 shows the low eight bits, 1 drops two bits and 0 drops four: 300 >> 4 is 18 and
    // 1000 >> 2 is 250. A value still above 255 saturates rather than wraps, as 1024 >> 2 = 256
    // does.
    const struct {
        int select;
        int sample;
        int shown;
    } cases[] = {{2, 300, 255}, {2, 200, 200}, {0, 300, 18}, {1, 1024, 255}, {1, 1000, 250}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> row(2 * 2560, 0);
        // A twelve-bit sample sits in the upper bits of a little-endian 16-bit word: 300 becomes
        // 0x12C0, stored as 0xC0 and then 0x12.
        row[0] = static_cast<std::uint8_t>(c.sample << 4);
        row[1] = static_cast<std::uint8_t>(c.sample >> 4);
        reduceToEightBits(row.data(), frame, c.select, tone);
        EXPECT_EQ(row[0], c.shown) << "select " << c.select << " sample " << c.sample;
    }
}

TEST(Demosaic2010, BordersAreBlackAndAUniformMosaicStaysUniform)
{
    std::vector<std::uint8_t> bayer(6 * 4, 80);
    // The output is prefilled with 7, so a border pixel that demosaic skipped would not pass as
    // black.
    std::vector<std::uint8_t> bgr(6 * 4 * 3, 7);
    demosaic(bayer.data(), 6, 4, BayerLayout::GRBG, bgr.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c) {
                const bool border = x == 0 || y == 0 || x == 5 || y == 3;
                EXPECT_EQ(bgr[(y * 6 + x) * 3 + c], border ? 0 : 80) << x << "," << y;
            }
}

TEST(DeadPixels2010, BrightOutliersAreFoundInRowOrderAndReplacedByTheirSameColourNeighbours)
{
    const int width = 64, rows = 16;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * rows);
    // The background runs from 20 to 26, uneven enough to be no flat field but far below the two
    // outliers.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(20 + i % 7);
    // The pixel in row 5 is planted before the one in row 3, yet the list must come back sorted by
    // row.
    frame[5 * width + 10] = 250;
    frame[3 * width + 40] = 240;
    const std::vector<DeadPixel> found = detectDeadPixels(frame.data(), width, rows);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].x, 40);
    EXPECT_EQ(found[0].y, 3);
    EXPECT_EQ(found[1].x, 10);
    EXPECT_EQ(found[1].y, 5);
    correctDeadPixels(frame.data(), width, rows, found);
    // Neighbours of the same colour lie two columns away in a Bayer row. Here they are 26 and 23,
    // so the dead pixel becomes 49 >> 1 = 24.
    EXPECT_EQ(frame[5 * width + 10], (frame[5 * width + 8] + frame[5 * width + 12]) >> 1);
}

}  // namespace
}  // namespace tqvorere2010
