/*
 * Runs the gamma and brightness/contrast operations on a ramp of all 256 levels and reads the
 * outcome back as a lookup table. The operations work in place, so each parameter set gets a fresh
 * ramp from allLevels. Expected values come from a directly computed power curve and from fixed
 * cases. The last two tests cover neutral parameters, progress reports and the fourth sample.
 */
#include "KitImages.h"

#include <zel/colour.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace zel;

// A one-row image holding every level once per sample; the result is the tone table.
KitImage allLevels()
{
    KitImage image(256, 1);
    for (int i = 0; i < 256; ++i)
        image.setPixel(i, 0, {i, i, i});
    return image;
}

TEST(Tone, GammaTableIsRoundedPowerCurve)
{
    for (float gamma : {2.0f, 0.5f, 1.7f, 0.45f}) {
        KitImage image = allLevels();
        ASSERT_TRUE(Gamma(image.data(), 256, 1, 3, gamma, nullptr));
        for (int i = 0; i < 256; ++i) {
            // Widening the float keeps its stored value, so the reference uses the same exponent
            // that Gamma receives, not the decimal 1.7.
            const long double exact = 255.0L * std::pow(i / 255.0L, static_cast<long double>(gamma));
            EXPECT_NEAR(image.pixel(i, 0)[1], std::floor(exact + 0.5L), 0) << "gamma " << gamma << " level " << i;
        }
    }
    struct Case {
        float gamma;
        int level, expected;
    };
    // Level 64 at gamma 0.5 gives 127.7, so truncating instead of rounding would yield 127.
    const Case cases[] = {{2.0f, 128, 64}, {2.0f, 255, 255}, {2.0f, 0, 0}, {0.5f, 64, 128}};
    for (const Case& c : cases) {
        KitImage image = allLevels();
        Gamma(image.data(), 256, 1, 3, c.gamma, nullptr);
        EXPECT_EQ(image.pixel(c.level, 0)[0], c.expected) << "gamma " << c.gamma << " level " << c.level;
    }
}

TEST(Tone, BrightnessContrastTable)
{
    struct Case {
        float brightness, contrast;
        int level, expected;
    };
    // Contrast acts before brightness: with -0.3 and 0.5, level 0 becomes 128 - 64 = 64, then 34;
    // the other order would give 49.
    const Case cases[] = {
        {0.5f, 1.0f, 100, 150},  {0.5f, 1.0f, 205, 255}, {0.5f, 1.0f, 204, 254},
        {-0.005f, 1.0f, 77, 77}, {0.0f, 2.0f, 64, 0},    {0.0f, 2.0f, 100, 72},
        {0.0f, 2.0f, 200, 255},  {-0.3f, 0.5f, 0, 34},   {0.29f, 1.0f, 0, 29},
        // k / 100 is k levels although k / 100 x 100 falls just short of k in single precision.
        {0.53f, 1.0f, 128, 181}, {-0.53f, 1.0f, 128, 75}, {0.59f, 1.0f, 128, 187},
        {-0.59f, 1.0f, 128, 69}, {1.05f, 1.0f, 128, 233}, {-1.05f, 1.0f, 128, 23},
    };
    for (const Case& c : cases) {
        KitImage image = allLevels();
        ASSERT_TRUE(BrightnessContrast(image.data(), 256, 1, 3, c.brightness, c.contrast, nullptr));
        EXPECT_EQ(image.pixel(c.level, 0)[2], c.expected)
            << "brightness " << c.brightness << " contrast " << c.contrast << " level " << c.level;
    }
}

TEST(Tone, NeutralFactorsReturnAtOnceWithoutProgress)
{
    KitImage image = allLevels();
    const std::vector<std::uint8_t> before = image.bytes;
    RecordingProgress progress;
    EXPECT_TRUE(Gamma(image.data(), 256, 1, 3, 1.0f, &progress));
    EXPECT_TRUE(BrightnessContrast(image.data(), 256, 1, 3, 0.0f, 1.0f, &progress));
    EXPECT_TRUE(progress.values.empty());
    EXPECT_EQ(image.bytes, before);
}

TEST(Tone, ProgressBeforeEveryPixelAndFourthSampleKept)
{
    // A fourth sample wrongly sent through the curve would turn from 100 into 39.
    KitImage image(3, 2, 4, 100);
    RecordingProgress progress;
    Gamma(image.data(), 3, 2, 4, 2.0f, &progress);
    // One report per pixel, but the value advances by row: 1 of 2 rows is 50.
    EXPECT_EQ(progress.values, (std::vector<int>{50, 50, 50, 100, 100, 100}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixel(x, y)[3], 100);
    EXPECT_EQ(image.pixel(2, 1)[0], 39); // 255 (100 / 255)^2 = 39.2
}

} // namespace
