/*
 * Checks the white balance estimators, which return one gain per colour, on small images whose
 * gains can be worked out by hand. Most expected gains are the green mean divided by the mean of
 * the colour concerned, so green itself stays at 1. The tests go from single pixels and small
 * regions to sums past 32 bits, then to the adaptive method on a synthetic scene and its fallback.
 * Separate tests cover gains from a given white point and that the image stays unmodified.
 */
#include "KitImages.h"

#include <zel/whitebalance.h>

#include <gtest/gtest.h>

namespace {

using namespace zel;

// Starts at 7, a gain that no calculation here produces, so an output the callee left unwritten
// can be told apart.
struct Gains {
    float red = 7, green = 7, blue = 7;
};

TEST(WhiteBalance, GreyWorldOfOnePixelRegion)
{
    struct Case {
        ePixelFormat format;
        eAutoWhiteBalanceMethod method;
        float red, blue;
    };
    // With bytes 100, 200, 50 in RGB order, red gets 200 / 100 = 2 and blue 200 / 50 = 4; BGR
    // swaps the two. Format value 2 is expected to behave like BGR.
    const Case cases[] = {
        {PixelFormatRGB, AutoWhiteBalanceGreyWorld, 2.0f, 4.0f},
        {PixelFormatBGR, AutoWhiteBalanceGreyWorld, 4.0f, 2.0f},
        {PixelFormatRGB, AutoWhiteBalancePerfectReflector, 2.0f, 4.0f},
        {ePixelFormat(2), AutoWhiteBalanceGreyWorld, 4.0f, 2.0f},
    };
    KitImage image(5, 4, 3, 9);
    image.setPixel(2, 1, {100, 200, 50});
    for (const Case& c : cases) {
        Gains g;
        // The region is left, top, right, bottom with the last two exclusive, so 2, 1, 3, 2 covers
        // just pixel (2, 1).
        AutoWhiteBalance(image.data(), 5, 4, 3, c.format, 2, 1, 3, 2, g.red, g.green, g.blue, c.method);
        EXPECT_FLOAT_EQ(g.red, c.red) << "format " << c.format;
        EXPECT_FLOAT_EQ(g.green, 1.0f);
        EXPECT_FLOAT_EQ(g.blue, c.blue) << "format " << c.format;
    }
}

// 4100 x 4200 pixels of red 255: the red sum, 4.4 x 10^9, is past 32 bits.
TEST(WhiteBalance, GreyWorldSumsOfLargeFramesDoNotWrap)
{
    const int width = 4100, height = 4200;
    KitImage image(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* pixel = image.pixel(0, y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            pixel[0] = 255;
            pixel[1] = 128;
            pixel[2] = 64;
        }
    }
    Gains g;
    AutoWhiteBalanceFullImage(image.data(), width, height, 3, PixelFormatRGB, g.red, g.green, g.blue,
                              AutoWhiteBalanceGreyWorld);
    // An unsigned 32-bit red sum would wrap to 96132704, giving a mean of 5 and a gain of 25.6.
    EXPECT_FLOAT_EQ(g.red, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(g.blue, 2.0f);
}

TEST(WhiteBalance, GreyWorldUsesIntegerMeansOfTheRegion)
{
    // Means over the 2 x 2 region: red (10 + 11 + 10 + 11) / 4 = 10, green 40, blue 20.
    KitImage image(4, 4, 4, 0);
    image.setPixel(1, 1, {10, 40, 20, 99});
    image.setPixel(2, 1, {11, 40, 21, 99});
    image.setPixel(1, 2, {10, 41, 20, 99});
    image.setPixel(2, 2, {11, 41, 21, 99});
    Gains g;
    AutoWhiteBalance(image.data(), 4, 4, 4, PixelFormatRGB, 1, 1, 3, 3, g.red, g.green, g.blue,
                     AutoWhiteBalanceGreyWorld);
    // Green averages 40.5 and is cut to 40, so red is 40 / 10 = 4; fractional means would give
    // 40.5 / 10.5 = 3.86.
    EXPECT_FLOAT_EQ(g.red, 4.0f);
    EXPECT_FLOAT_EQ(g.blue, 2.0f);
}

// A 200 x 200 frame of four blocks: a jittered warm grey, 10 % of pixels at a bright level
// (luminance 210) and 5 % brighter still (luminance 240). The brightest tenth of the
// near-white pixels begins at 210, so only the brightest pixels, strictly above it, count.
KitImage sceneWithWarmHighlights()
{
    KitImage image(200, 200, 3, 0);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> jitter(-20, 20);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            // The width is a multiple of 20, so i equals x % 20 and the highlights form vertical
            // stripes.
            const int i = (y * 200 + x) % 20;
            const int v = 90 + jitter(random);
            if (i == 0)
                image.setPixel(x, y, {255, 240, 200});
            else if (i == 5 || i == 15)
                image.setPixel(x, y, {250, 200, 160});
            else
                image.setPixel(x, y, {v + 10, v, v - 30});
        }
    return image;
}

TEST(WhiteBalance, AdaptiveAveragesTheBrightestNearWhitePixels)
{
    KitImage image = sceneWithWarmHighlights();
    for (eAutoWhiteBalanceMethod method : {AutoWhiteBalanceAdaptive, eAutoWhiteBalanceMethod(3)}) {
        Gains g;
        AutoWhiteBalanceFullImage(image.data(), 200, 200, 3, PixelFormatRGB, g.red, g.green, g.blue, method);
        // Only the (255, 240, 200) pixels may count. Including the (250, 200, 160) ones would pull
        // the red gain down to about 0.85.
        EXPECT_FLOAT_EQ(g.red, 240.0f / 255.0f) << "method " << method;
        EXPECT_FLOAT_EQ(g.green, 1.0f);
        EXPECT_FLOAT_EQ(g.blue, 240.0f / 200.0f) << "method " << method;
    }
}

TEST(WhiteBalance, AdaptiveFallsBackToGreyWorld)
{
    // Uniform grey: no pixel is near-white, so grey world over the region decides.
    KitImage grey(200, 100, 3, 128);
    Gains g;
    AutoWhiteBalanceFullImage(grey.data(), 200, 100, 3, PixelFormatRGB, g.red, g.green, g.blue,
                              AutoWhiteBalanceAdaptive);
    EXPECT_FLOAT_EQ(g.red, 1.0f);
    EXPECT_FLOAT_EQ(g.green, 1.0f);
    EXPECT_FLOAT_EQ(g.blue, 1.0f);

    // A uniform colour cast: the fallback's means give the gains.
    KitImage cast(200, 100, 3, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            cast.setPixel(x, y, {50, 100, 200});
    // g still holds 1 from the grey image, so the differing results expected here also show that
    // red and blue were written again.
    AutoWhiteBalance(cast.data(), 200, 100, 3, PixelFormatRGB, 0, 0, 200, 100, g.red, g.green, g.blue,
                     AutoWhiteBalanceAdaptive);
    EXPECT_FLOAT_EQ(g.red, 2.0f);
    EXPECT_FLOAT_EQ(g.blue, 0.5f);
}

TEST(WhiteBalance, WhitePointSkipsZeroSamples)
{
    struct Case {
        int red, green, blue;
        float expectedRed, expectedGreen, expectedBlue;
    };
    // A zero sample leaves its own gain at 7. Zero green still serves as the numerator, so in the
    // first case red and blue become 0 / 200 and 0 / 100.
    const Case cases[] = {
        {200, 0, 100, 0.0f, 7.0f, 0.0f},
        {0, 100, 50, 7.0f, 1.0f, 2.0f},
        {50, 100, 200, 2.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        Gains g;
        GetRGBScaleFromWhitePoint(c.red, c.green, c.blue, g.red, g.green, g.blue);
        EXPECT_FLOAT_EQ(g.red, c.expectedRed);
        EXPECT_FLOAT_EQ(g.green, c.expectedGreen);
        EXPECT_FLOAT_EQ(g.blue, c.expectedBlue);
    }
}

TEST(WhiteBalance, EstimatorsNeverChangeTheImage)
{
    KitImage image = sceneWithWarmHighlights();
    const std::vector<std::uint8_t> before = image.bytes;
    Gains g;
    for (int method = 0; method < 3; ++method)
        AutoWhiteBalanceFullImage(image.data(), 200, 200, 3, PixelFormatRGB, g.red, g.green, g.blue,
                                  eAutoWhiteBalanceMethod(method));
    // The whole buffer is compared once after the three methods, so a change made by any of them
    // would show unless a later one undid it.
    EXPECT_EQ(image.bytes, before);
}

} // namespace
