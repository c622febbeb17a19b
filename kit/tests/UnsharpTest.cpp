#include "KitImages.h"
#include "UnsharpReference.h"

#include <zel/finishing.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace zel;

struct Case {
    int width, height, channels;
    float radius, amount;
    int threshold;
};

// The three border regimes of the Gaussian (short lines, ends of long lines, the middle), both
// blur directions, the box blurs from radius 10 (odd and even box sizes) and thresholds.
const Case kCases[] = {
    {40, 36, 3, 2.0f, 1.0f, 0},    {20, 30, 3, 5.0f, 0.5f, 0},   {64, 12, 3, 5.0f, 1.5f, 10},
    {33, 17, 4, 0.0f, 2.0f, 0},    {9, 7, 3, -1.5f, 1.0f, 0},    {50, 40, 3, 9.99f, 1.0f, 0},
    {50, 40, 3, 10.0f, 1.0f, 0},   {45, 60, 3, 13.0f, 0.7f, 20}, {30, 30, 1, 3.0f, 1.0f, 255},
    {13, 11, 3, 30.0f, 1.0f, 0},
};

TEST(UnsharpMask, AgreesWithTheLiteralDefinition)
{
    std::mt19937 random(11);
    for (const Case& c : kCases) {
        KitImage image(c.width, c.height, c.channels);
        image.randomise(random);
        KitImage expected = image;
        referenceUnsharp(expected, c.radius, c.amount, c.threshold);
        UnsharpMask(image.data(), c.width, c.height, c.channels, PixelFormatRGB, c.radius, c.amount, c.threshold,
                    nullptr);
        // Compare pixels only: the reference rewrote alignment bytes with its own garbage.
        for (int y = 0; y < c.height; ++y)
            ASSERT_TRUE(std::equal(image.pixel(0, y), image.pixel(0, y) + c.width * c.channels,
                                   expected.pixel(0, y)))
                << c.width << "x" << c.height << "x" << c.channels << " radius " << c.radius << " row " << y;
    }
}

// Larger frames with flat areas, steps and noise, where single-precision sums land near
// rounding boundaries and must be settled in double precision.
TEST(UnsharpMask, AgreesWithTheDefinitionOnStructuredFrames)
{
    std::mt19937 random(23);
    std::uniform_int_distribution<int> noise(0, 255);
    KitImage frame(203, 131);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const int level = x < 60 ? 40 : (x < 120 ? ((x / 3 + y / 5) % 2 ? 200 : 10) : noise(random));
            frame.setPixel(x, y, {level, (level + y) % 256, y < 70 ? 128 : level / 2});
        }
    for (float radius : {0.5f, 2.0f, 4.0f}) {
        KitImage image = frame, expected = frame;
        referenceUnsharp(expected, radius, 1.0f, 0);
        UnsharpMask(image.data(), frame.width, frame.height, 3, PixelFormatRGB, radius, 1.0f, 0, nullptr);
        for (int y = 0; y < frame.height; ++y)
            ASSERT_TRUE(std::equal(image.pixel(0, y), image.pixel(0, y) + 3 * frame.width, expected.pixel(0, y)))
                << "radius " << radius << " row " << y;
    }
}

TEST(UnsharpMask, AlignmentBytesAreLeftAlone)
{
    std::mt19937 random(5);
    for (float radius : {2.0f, 12.0f}) {
        KitImage image(13, 9); // 39 bytes of pixels in rows of 40
        image.randomise(random);
        for (int y = 0; y < 9; ++y)
            image.pixel(0, y)[39] = 0xEE;
        UnsharpMask(image.data(), 13, 9, 3, PixelFormatRGB, radius, 1.0f, 0, nullptr);
        for (int y = 0; y < 9; ++y)
            EXPECT_EQ(image.pixel(0, y)[39], 0xEE) << "radius " << radius;
    }
}

TEST(UnsharpMask, UniformImagesAndZeroAmountAreUnchanged)
{
    for (float radius : {0.0f, 5.0f, 10.0f, 13.0f}) {
        KitImage uniform(30, 20, 3, 77);
        UnsharpMask(uniform.data(), 30, 20, 3, PixelFormatRGB, radius, 3.0f, 0, nullptr);
        EXPECT_EQ(uniform.bytes, KitImage(30, 20, 3, 77).bytes) << "radius " << radius;
    }
    std::mt19937 random(2);
    KitImage image(30, 20);
    image.randomise(random);
    const std::vector<std::uint8_t> before = image.bytes;
    UnsharpMask(image.data(), 30, 20, 3, PixelFormatRGB, 5.0f, 0.0f, 0, nullptr);
    EXPECT_EQ(image.bytes, before);
}

TEST(UnsharpMask, ReportsProgressInThreeThirds)
{
    KitImage image(130, 70, 3, 50);
    RecordingProgress progress;
    UnsharpMask(image.data(), 130, 70, 3, PixelFormatRGB, 2.0f, 1.0f, 0, &progress);
    // Rows 0 and 64 horizontally, columns 0, 64 and 128 vertically, rows 0 and 64 combined.
    EXPECT_EQ(progress.values, (std::vector<int>{0, 30, 33, 49, 65, 67, 97, 100}));
}

} // namespace
