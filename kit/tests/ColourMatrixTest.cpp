/*
 * Checks colour scaling on tiny images whose results can be worked out by hand: channel gains,
 * clamping, mean luminance, the correction matrix and saturation. RGBScale applies gains alone,
 * while RGBScaleWithSaturation also brings in the matrix set by PushCorrectMatrix. That matrix
 * outlives the call that sets it, so the fixture resets it after each test.
 */
#include "KitImages.h"

#include <zel/colour.h>

#include <gtest/gtest.h>

namespace {

using namespace zel;

class ColourMatrix : public ::testing::Test {
protected:
    // Runs even when an assertion ended the test early, so a pushed matrix cannot leak into the
    // next test.
    void TearDown() override { ResetCorrectMatrix(); }
};

TEST_F(ColourMatrix, RGBScaleGainsAndFormats)
{
    struct Case {
        ePixelFormat format;
        std::initializer_list<int> expected;
        bool result;
    };
    // The input bytes are {200, 10, 10}. In RGB order 200 x 2 clamps to 255, 10 x 1.5 = 15 and 10
    // x 3 = 30. In BGR order the last byte is red, so it becomes 10 x 2 = 20. With format 2 only
    // green is scaled and the call reports false.
    const Case cases[] = {
        {PixelFormatRGB, {255, 15, 30}, true},
        {PixelFormatBGR, {255, 15, 20}, true},
        {ePixelFormat(2), {200, 15, 10}, false},
    };
    for (const Case& c : cases) {
        KitImage image(1, 1);
        image.setPixel(0, 0, {200, 10, 10});
        EXPECT_EQ(RGBScale(image.data(), 1, 1, 3, c.format, 2.0f, 1.5f, 3.0f, nullptr, nullptr), c.result);
        EXPECT_EQ(std::vector<int>(image.pixel(0, 0), image.pixel(0, 0) + 3), std::vector<int>(c.expected))
            << "format " << c.format;
    }
}

TEST_F(ColourMatrix, RGBScaleWalksPixelsWithoutRowAlignment)
{
    // Width 1 has one alignment byte per row; the second "pixel" starts in it.
    KitImage image(1, 2, 3, 10);
    int mean = -1;
    RGBScale(image.data(), 1, 2, 3, PixelFormatRGB, 2.0f, 2.0f, 2.0f, &mean, nullptr);
    EXPECT_EQ(image.bytes, (std::vector<std::uint8_t>{20, 20, 20, 20, 20, 20, 10, 10}));
    EXPECT_EQ(mean, 19); // (2125 + 7154 + 465) x 20 / 10000
}

TEST_F(ColourMatrix, WhiteMeasuresLuminance248)
{
    KitImage white(8, 4, 3, 255);
    int mean = -1;
    EXPECT_TRUE(RGBScaleWithSaturation(white.data(), 8, 4, 3, PixelFormatRGB, 1, 1, 1, 1, &mean, nullptr));
    // The weights add up to 9744, not 10000, so white gives 255 x 9744 / 10000 = 248.47, truncated
    // to 248.
    EXPECT_EQ(mean, 248);
    EXPECT_EQ(white.bytes, KitImage(8, 4, 3, 255).bytes);
}

TEST_F(ColourMatrix, CorrectMatrixOffsetGainsAndReset)
{
    // The last row holds the offsets, here +10 on red. Pixel (0, 50, 7) becomes 0 + 10, 50 x 1.5 =
    // 75 and 7.
    const float offsetRed[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
    PushCorrectMatrix(offsetRed);
    KitImage image(2, 1);
    image.setPixel(0, 0, {100, 100, 100});
    image.setPixel(1, 0, {0, 50, 7});
    RGBScaleWithSaturation(image.data(), 2, 1, 3, PixelFormatRGB, 1, 1.5f, 1, 1, nullptr, nullptr);
    EXPECT_EQ(std::vector<int>(image.pixel(0, 0), image.pixel(0, 0) + 6),
              (std::vector<int>{110, 150, 100, 10, 75, 7}));
    // All factors 1: the neutral case changes nothing, whatever the correction matrix.
    RGBScaleWithSaturation(image.data(), 2, 1, 3, PixelFormatRGB, 1, 1, 1, 1, nullptr, nullptr);
    EXPECT_EQ(image.pixel(0, 0)[0], 110);
    ResetCorrectMatrix();
    image.setPixel(0, 0, {100, 100, 100});
    RGBScaleWithSaturation(image.data(), 2, 1, 3, PixelFormatRGB, 1, 1.5f, 1, 1, nullptr, nullptr);
    EXPECT_EQ(image.pixel(0, 0)[0], 100);
}

TEST_F(ColourMatrix, FixedPointEntriesTruncateTowardZero)
{
    // 0.0005 x 1000 = 0.5 and -0.0009 x 1000 = -0.9 both become 0; 0.0015 becomes 1.
    struct Case {
        float entry;
        int expectedRed;
    };
    // Entries are whole thousandths. The entry 0.0015 counts as 1, and 1 x 200 / 1000 is still 0
    // in integers; 0.005 counts as 5 and adds 5 x 200 / 1000 = 1 to red.
    const Case cases[] = {{0.0005f, 100}, {-0.0009f, 100}, {0.0015f, 100 + 200 / 1000}, {0.005f, 101}};
    for (const Case& c : cases) {
        const float m[4][4] = {{1, 0, 0, 0}, {c.entry, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        ResetCorrectMatrix();
        PushCorrectMatrix(m);
        KitImage image(1, 1);
        image.setPixel(0, 0, {100, 200, 0});
        // Green 1.0000001 is not neutral, so the matrix applies.
        RGBScaleWithSaturation(image.data(), 1, 1, 3, PixelFormatRGB, 1, 1.0000001f, 1, 1, nullptr, nullptr);
        EXPECT_EQ(image.pixel(0, 0)[0], c.expectedRed) << "entry " << c.entry;
    }
}

TEST_F(ColourMatrix, SaturationZeroGivesWeightedGrey)
{
    KitImage image(1, 1);
    image.setPixel(0, 0, {200, 100, 50});
    RGBScaleWithSaturation(image.data(), 1, 1, 3, PixelFormatBGR, 1, 1, 1, 0.0f, nullptr, nullptr);
    // Blue first: R = 50, G = 100, B = 200. Grey = trunc(0.3086 x 1000) 50 + ... / 1000.
    const int grey = (308 * 50 + 609 * 100 + 82 * 200) / 1000;
    EXPECT_EQ(std::vector<int>(image.pixel(0, 0), image.pixel(0, 0) + 3), (std::vector<int>{grey, grey, grey}));
}

} // namespace
