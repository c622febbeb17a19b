/*
 * Compares the plain and vector versions of the fused colour pass with a reference that runs the
 * stages one by one. passFor turns camera parameters into a ColourPass, and each version then
 * works in place on its own copy of the same random image. Pixels and luminance sums must match
 * exactly.
 */
#include "PipelineReference.h"

#include "src/colour_pass_p.h"
#include "src/colour_matrix_p.h"
#include "src/tone_p.h"

#include <gtest/gtest.h>

namespace {

using namespace zel;

// The returned pass keeps the tone pointer, so the caller's array needs room for 256 bytes and
// must outlive the pass.
ColourPass passFor(const CameraPipelineParameters& p, std::uint8_t* tone)
{
    Matrix4 transform;
    buildColourTransform(p.colorMatrix, p.redGain, p.greenGain, p.blueGain, p.saturation, transform);
    ToneTable gamma, contrast;
    const bool hasGamma = gammaTable(p.gamma, gamma);
    const bool hasContrast = brightnessContrastTable(p.brightness, p.contrast, contrast);
    // Folds two lookups into one table, gamma first and then brightness and contrast on its
    // result. A builder that returns false stands for "no change", and its table is not read.
    for (int i = 0; i < 256; ++i) {
        const int g = hasGamma ? gamma[i] : i;
        tone[i] = hasContrast ? contrast[g] : static_cast<std::uint8_t>(g);
    }
    ColourPass pass;
    pass.applyMatrix = true;
    pass.matrix = toFixedPoint(transform);
    pass.monochrome = p.monochrome;
    pass.blueFirst = p.pixelFormat == PixelFormatBGR;
    pass.measureLuminance = true;
    pass.tone = tone;
    return pass;
}

// Both implementations of the fused pass against the written-out stages, including row tails
// shorter than a vector step and matrices the vector pass hands back.
TEST(ColourPass, PlainAndVectorPassesEqualTheDefinition)
{
    std::mt19937 random(21);
    int vectorRuns = 0;
    for (int round = 0; round < 60; ++round) {
        // Widths run from 1 to 70 and do not repeat within the 60 rounds, because 11 and 70 share
        // no factor. Round 7 gives 1 + 77 % 70 = 8. Heights cycle through 1 to 5.
        const int width = 1 + round * 11 % 70, height = 1 + round % 5;
        KitImage image(width, height);
        image.randomise(random);
        const CameraPipelineParameters p = randomColourParameters(random);
        KitImage expected = image;
        const int expectedMean = referenceColourStages(expected, p);
        std::uint8_t tone[256];
        const ColourPass pass = passFor(p, tone);

        KitImage plain = image;
        const std::uint64_t plainSum = runColourPassPlain(plain.data(), width, height, plain.stride(), pass);
        EXPECT_EQ(plain.bytes, expected.bytes) << "round " << round;
        EXPECT_EQ(meanOf(plainSum, width, height), expectedMean);

        KitImage vector = image;
        std::uint64_t vectorSum = 0;
        // The vector pass may decline, and then there is nothing to compare. Counting the accepted
        // rounds lets the test report a skip if it never ran.
        if (runColourPassVector(vector.data(), width, height, vector.stride(), pass, vectorSum)) {
            ++vectorRuns;
            EXPECT_EQ(vector.bytes, expected.bytes) << "round " << round;
            // The raw sums are compared because a rounded mean could hide a small difference.
            EXPECT_EQ(vectorSum, plainSum) << "round " << round;
        }
    }
    if (vectorRuns == 0)
        GTEST_SKIP() << "this processor has no AVX-512 VBMI; only the plain pass was checked";
}

TEST(ColourPass, LuminanceAndToneWithoutMatrix)
{
    KitImage image(37, 3);
    std::mt19937 random(5);
    image.randomise(random);
    std::uint8_t tone[256];
    for (int i = 0; i < 256; ++i)
        tone[i] = static_cast<std::uint8_t>(255 - i);
    ColourPass pass;
    pass.measureLuminance = true;
    pass.tone = tone;
    // A row of 37 pixels is 111 bytes, not a whole number of 64-byte vectors, so its tail is
    // tested too.
    KitImage plain = image, vector = image;
    const std::uint64_t plainSum = runColourPassPlain(plain.data(), 37, 3, plain.stride(), pass);
    std::uint64_t expectedSum = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 37; ++x) {
            const std::uint8_t* px = image.pixel(x, y);
            expectedSum += pixelLuminance(px[0], px[1], px[2]);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(plain.pixel(x, y)[c], 255 - px[c]);
        }
    EXPECT_EQ(plainSum, expectedSum);
    std::uint64_t vectorSum = 0;
    if (runColourPassVector(vector.data(), 37, 3, vector.stride(), pass, vectorSum)) {
        EXPECT_EQ(vector.bytes, plain.bytes);
        EXPECT_EQ(vectorSum, expectedSum);
    }
}

} // namespace
