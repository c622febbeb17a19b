#include "KitImages.h"
#include "LensReference.h"
#include "UnsharpReference.h"

#include "src/blur_p.h"
#include "src/lens_p.h"

#include <zel/finishing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace zel;

// Random samples, or random levels on tiles of random size: steps between flat areas put many
// blurred sums near a rounding boundary.
KitImage randomFrame(int width, int height, int channels, bool tiles, std::mt19937& random)
{
    KitImage image(width, height, channels);
    image.randomise(random);
    if (!tiles)
        return image;
    std::uniform_int_distribution<int> level(0, 255), side(1, 9);
    const int tileWidth = side(random), tileHeight = side(random);
    std::vector<int> levels(static_cast<std::size_t>((width / tileWidth + 1) * (height / tileHeight + 1)) * channels);
    for (int& l : levels)
        l = level(random);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                image.pixel(x, y)[c] = static_cast<std::uint8_t>(
                    levels[(static_cast<std::size_t>(y / tileHeight) * (width / tileWidth + 1) + x / tileWidth) *
                               channels + c]);
    return image;
}

bool samePixels(const KitImage& a, const KitImage& b)
{
    for (int y = 0; y < a.height; ++y)
        if (!std::equal(a.pixel(0, y), a.pixel(0, y) + a.width * a.channels, b.pixel(0, y)))
            return false;
    return true;
}

struct UnsharpCase {
    int width, height, channels;
    float radius, amount;
    int threshold;
    bool tiles;
};

// Widths whose rows are not whole words, kernels from the shortest to the longest Gaussian
// (radius 9.99, 45 taps) and across the switch to box blurs at radius 10, frames just large
// enough for the vector path and frames too small for it, thresholds and amounts that clamp.
const UnsharpCase kUnsharpCases[] = {
    {37, 29, 3, 0.0f, 1.0f, 0, false},   {61, 47, 3, 2.0f, 1.5f, 0, true},   {50, 50, 3, 5.0f, 0.6f, 12, false},
    {45, 46, 3, 9.99f, 1.0f, 0, true},   {47, 45, 3, 10.0f, 1.0f, 0, true},  {53, 40, 3, 13.0f, 2.5f, 20, false},
    {90, 20, 4, 2.0f, 1.0f, 5, true},    {33, 24, 1, 3.0f, 1.0f, 0, false},  {70, 31, 3, -1.5f, 4.0f, 0, true},
    {131, 37, 3, 4.0f, -0.5f, 3, true},  {9, 7, 3, 2.0f, 1.0f, 0, false},    {44, 60, 3, 9.99f, 1.0f, 0, false},
};

// The plain and the vector Gaussian unsharp mask separately against the literal definition.
// From radius 10 the mask has one implementation, run here through UnsharpMask.
TEST(UnsharpPaths, PlainAndVectorEqualTheDefinition)
{
    std::mt19937 random(31);
    int vectorRuns = 0;
    for (const UnsharpCase& c : kUnsharpCases) {
        const KitImage image = randomFrame(c.width, c.height, c.channels, c.tiles, random);
        KitImage expected = image;
        referenceUnsharp(expected, c.radius, c.amount, c.threshold);
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                                 std::to_string(c.channels) + " radius " + std::to_string(c.radius);

        KitImage plain = image;
        if (c.radius >= 10.0f) {
            UnsharpMask(plain.data(), c.width, c.height, c.channels, PixelFormatRGB, c.radius, c.amount,
                        c.threshold, nullptr);
            EXPECT_TRUE(samePixels(plain, expected)) << name;
            continue;
        }
        const std::vector<double> kernel = gaussianKernel(c.radius);
        gaussianUnsharpPlain(plain.data(), c.width, c.height, c.channels, plain.stride(), kernel, c.amount,
                             c.threshold, nullptr);
        EXPECT_TRUE(samePixels(plain, expected)) << "plain " << name;

        KitImage vector = image;
        if (gaussianUnsharpVector(vector.data(), c.width, c.height, c.channels, vector.stride(), kernel, c.amount,
                                  c.threshold)) {
            ++vectorRuns;
            EXPECT_TRUE(samePixels(vector, expected)) << "vector " << name;
            EXPECT_EQ(vector.bytes, plain.bytes) << name;
        } else {
            EXPECT_EQ(vector.bytes, image.bytes) << "a declining vector path changed " << name;
        }
    }
    if (vectorRuns == 0)
        GTEST_SKIP() << "this processor has no AVX-512; only the plain unsharp mask was checked";
}

struct LensCase {
    int width, height, channels;
    LensSetting lens;
};

// Row ends at every position of a 16-pixel step, factors above 1 that clamp at 255 and
// negative ones that clamp at 0, centres inside and outside the frame.
const LensCase kLensCases[] = {
    {1, 3, 3, {0, 1, 100.0f, 100.0f, -20.0f}},     {5, 4, 3, {2, 2, 100.0f, 100.0f, 20.0f}},
    {15, 6, 3, {7, 3, 37.5f, -12.25f, -3.3f}},      {16, 5, 3, {-4, 9, 80.0f, 40.0f, 7.0f}},
    {17, 7, 3, {8, 3, 100.0f, 0.0f, -10.0f}},       {37, 11, 3, {18, 5, -20.0f, 90.0f, -9.9f}},
    {97, 13, 3, {48, 6, 100.0f, 100.0f, 20.0f}},    {43, 9, 4, {21, 4, 15.0f, 5.0f, -1.0f}},
};

// The exact halves, where the vector path must hand the rounding to double precision.
const double kConstantFactors[] = {0.5, 1.5, 2.5, 0.25, 0.1, -1.0, 3.0, 1.0 / 3.0};

// Scales every row of image by the factors of factorAt through the plain and, for RGB, the
// vector row function, and checks both against expected.
template <typename FactorAt>
int checkRows(const KitImage& image, const KitImage& expected, FactorAt factorAt, const std::string& name)
{
    KitImage plain = image, vector = image;
    bool vectorRan = image.channels == 3;
    std::vector<double> factors(image.width);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            factors[x] = factorAt(x, y);
        scaleRowPlain(plain.pixel(0, y), factors.data(), image.width, image.channels);
        if (vectorRan)
            vectorRan = scaleRgbRowVector(vector.pixel(0, y), factors.data(), image.width);
    }
    EXPECT_TRUE(samePixels(plain, expected)) << "plain " << name;
    if (!vectorRan)
        return 0;
    EXPECT_TRUE(samePixels(vector, expected)) << "vector " << name;
    EXPECT_EQ(vector.bytes, plain.bytes) << name;
    return 1;
}

// The plain and the vector row scaling of the lens correction separately against the
// definition, with the definition's factors.
TEST(LensPaths, PlainAndVectorEqualTheDefinition)
{
    std::mt19937 random(37);
    int vectorRuns = 0;
    for (const LensCase& c : kLensCases) {
        KitImage image(c.width, c.height, c.channels);
        image.randomise(random);
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                                 std::to_string(c.channels);

        KitImage expected = image;
        referenceLensDistort(expected, c.lens);
        vectorRuns += checkRows(
            image, expected, [&](int x, int y) { return referenceLensFactor(c.width, c.height, c.lens, x, y); },
            name);

        for (double factor : kConstantFactors) {
            KitImage scaled = image;
            for (int y = 0; y < c.height; ++y)
                for (int i = 0; i < c.width * c.channels; ++i)
                    scaled.pixel(0, y)[i] = referenceLensSample(scaled.pixel(0, y)[i], factor);
            vectorRuns += checkRows(
                image, scaled, [&](int, int) { return factor; }, name + " factor " + std::to_string(factor));
        }
    }
    if (vectorRuns == 0)
        GTEST_SKIP() << "this processor has no AVX-512; only the plain row scaling was checked";
}

} // namespace
