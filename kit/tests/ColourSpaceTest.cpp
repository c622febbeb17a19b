/*
 * Checks the library's in-place saturation and grey routines on images of a few pixels, and its
 * conversions of single pixels between RGB and YCbCr. The expected bytes are literals, so a change
 * in rounding shows up as a failed comparison. The saturation tests also cover progress reports
 * and cancelling.
 */
#include "KitImages.h"

#include <zel/colourspace.h>

#include <gtest/gtest.h>

namespace {

using namespace zel;

std::vector<int> firstPixel(const KitImage& image)
{
    return std::vector<int>(image.pixel(0, 0), image.pixel(0, 0) + image.channels);
}

TEST(ColourSpace, SaturationExamples)
{
    struct Case {
        eColorSpace space;
        float factor;
        std::initializer_list<int> in, out;
    };
    // A factor of exactly 1 leaves the pixel alone, while 1.000001 goes through HLS and costs
    // green and blue one unit each: 100 becomes 99 and 50 becomes 49.
    const Case cases[] = {
        {ColorSpaceHLS, 1.5f, {128, 128, 128}, {103, 103, 152}},
        {ColorSpaceHLS, 0.0f, {200, 100, 50}, {150, 116, 99}},
        {ColorSpaceHLS, 1.000001f, {200, 100, 50}, {200, 99, 49}},
        {ColorSpaceHLS, 0.0f, {120, 100, 90}, {105, 105, 105}},
        {ColorSpaceYCbCr, -100.0f, {200, 100, 50}, {124, 124, 124}},
        {ColorSpaceHLS, 1.0f, {200, 100, 50}, {200, 100, 50}},
        {ColorSpaceYCbCr, 1.0f, {200, 100, 50}, {200, 100, 50}},
    };
    for (const Case& c : cases) {
        KitImage image(1, 1);
        image.setPixel(0, 0, c.in);
        EXPECT_TRUE(Saturation(image.data(), 1, 1, 3, c.space, c.factor, nullptr));
        EXPECT_EQ(firstPixel(image), std::vector<int>(c.out)) << "space " << c.space << " factor " << c.factor;
    }
}

TEST(ColourSpace, UnknownSpaceAndCancel)
{
    KitImage image(4, 3, 3, 60);
    image.setPixel(0, 0, {200, 100, 50});
    const std::vector<std::uint8_t> before = image.bytes;
    // Space 3 is refused only when there is work to do: with a factor of 1 the same call succeeds.
    // Neither call may touch the image, which is compared after the cancelled run.
    EXPECT_FALSE(Saturation(image.data(), 4, 3, 3, eColorSpace(3), 1.5f, nullptr));
    EXPECT_TRUE(Saturation(image.data(), 4, 3, 3, eColorSpace(3), 1.0f, nullptr));
    RecordingProgress cancelling;
    cancelling.cancel = true;
    EXPECT_TRUE(Saturation(image.data(), 4, 3, 3, ColorSpaceHLS, 0.0f, &cancelling));
    EXPECT_EQ(image.bytes, before);
    EXPECT_EQ(cancelling.values, std::vector<int>{0});

    RecordingProgress progress;
    EXPECT_TRUE(Saturation(image.data(), 4, 3, 3, ColorSpaceHLS, 0.0f, &progress));
    // Three rows give 0, 100 / 3 = 33 and 200 / 3 = 66; no final 100 is reported.
    EXPECT_EQ(progress.values, (std::vector<int>{0, 33, 66}));
    EXPECT_EQ(firstPixel(image), (std::vector<int>{150, 116, 99}));
}

TEST(ColourSpace, GreyCopiesGreenToEverySample)
{
    KitImage image(2, 1, 4);
    image.setPixel(0, 0, {10, 200, 30, 40});
    image.setPixel(1, 0, {1, 2, 3, 4});
    ImageRgbToGrey(image.data(), 2, 1, 4);
    EXPECT_EQ(image.bytes, (std::vector<std::uint8_t>{200, 200, 200, 200, 2, 2, 2, 2}));

    // One channel: nothing to copy from, and nothing is read past the pixel.
    KitImage single(3, 1, 1, 9);
    ImageRgbToGrey(single.data(), 3, 1, 1);
    EXPECT_EQ(single.bytes, KitImage(3, 1, 1, 9).bytes);
}

TEST(ColourSpace, SinglePixelConversions)
{
    unsigned char y, cr, cb, r, g, b;
    ConvertRGBToYCbCr(100, 100, 100, y, cr, cb);
    EXPECT_EQ((std::vector<int>{y, cr, cb}), (std::vector<int>{100, 127, 127}));
    ConvertRGBToYCbCr(255, 0, 0, y, cr, cb);
    EXPECT_EQ((std::vector<int>{y, cr, cb}), (std::vector<int>{76, 254, 84}));
    ConvertYCbCrToRGB(100, 127, 127, r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{98, 102, 98}));
    ConvertYCbCrToRGB(100, 128, 128, r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{100, 100, 100}));
    // The chroma order differs between the two functions: red came out high in the second value
    // above, but here it is the third argument, 255, that drives red to its limit.
    ConvertYCbCrToRGB(250, 128, 255, r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 160, 250}));
}

} // namespace
