#include "KitImages.h"
#include "LensReference.h"
#include "UnsharpReference.h"

#include "src/blur_p.h"
#include "src/lens_p.h"

#include <zel/finishing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
// negative ones that clamp at 0, centres inside and outside the frame, 1 to 5 channels.
const LensCase kLensCases[] = {
    {1, 3, 3, {0, 1, 100.0f, 100.0f, -20.0f}},     {5, 4, 3, {2, 2, 100.0f, 100.0f, 20.0f}},
    {15, 6, 3, {7, 3, 37.5f, -12.25f, -3.3f}},      {16, 5, 3, {-4, 9, 80.0f, 40.0f, 7.0f}},
    {17, 7, 3, {8, 3, 100.0f, 0.0f, -10.0f}},       {37, 11, 3, {18, 5, -20.0f, 90.0f, -9.9f}},
    {97, 13, 3, {48, 6, 100.0f, 100.0f, 20.0f}},    {43, 9, 4, {21, 4, 15.0f, 5.0f, -1.0f}},
    {33, 5, 1, {16, 2, 60.0f, 10.0f, -8.0f}},       {31, 6, 2, {40, -3, 25.0f, 50.0f, -12.0f}},
    {19, 4, 5, {9, 2, 70.0f, 30.0f, -6.0f}},        {300, 3, 3, {150, 1, 100.0f, 100.0f, -40.0f}},
};

LensModel modelOf(const LensCase& c)
{
    const double squares = static_cast<double>(c.width) * c.width + static_cast<double>(c.height) * c.height;
    return {c.lens.param1 / 200.0, c.lens.param2 / 200.0, 4.0 / squares, static_cast<float>(-c.lens.brighten / 10.0f),
            c.lens.centreX};
}

// How each way scales one row, where the fixed-point factors allow it.
struct LensWays {
    int fixedRows = 0, vectorRows = 0;

    // Scales `row` every way that applies and compares each with expected.
    void check(const std::vector<std::uint8_t>& row, const std::vector<std::uint8_t>& expected, int width,
               int channels, const LensModel& lens, double dySquared, const std::string& name)
    {
        std::vector<std::uint32_t> factors(width);
        std::vector<std::uint8_t> exact = row;
        scaleRowExactly(exact.data(), width, channels, lens, dySquared);
        EXPECT_EQ(exact, expected) << "double precision " << name;
        if (!lensFixedFactors(lens, dySquared, width, factors.data()))
            return;
        ++fixedRows;
        std::vector<std::uint8_t> plain = row, vector = row;
        scaleRowFixedPlain(plain.data(), factors.data(), width, channels, lens, dySquared);
        EXPECT_EQ(plain, expected) << "fixed point " << name;
        if (scaleRowFixedVector(vector.data(), factors.data(), width, channels, lens, dySquared)) {
            ++vectorRows;
            EXPECT_EQ(vector, expected) << "vector " << name;
        } else {
            EXPECT_EQ(vector, row) << "a declining vector path changed " << name;
        }
    }
};

std::vector<std::uint8_t> randomRow(std::size_t samples, std::mt19937& random)
{
    std::vector<std::uint8_t> row(samples);
    for (auto& sample : row) {
        const unsigned pick = random() % 8;
        sample = static_cast<std::uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : random());
    }
    return row;
}

// Every row of the lens correction in fixed point (plain and vector) and in double precision
// against the definition.
TEST(LensPaths, FixedPointAndDoublePrecisionRowsEqualTheDefinition)
{
    std::mt19937 random(37);
    LensWays ways;
    for (const LensCase& c : kLensCases) {
        const LensModel lens = modelOf(c);
        for (int y = 0; y < c.height; ++y) {
            const auto row = randomRow(static_cast<std::size_t>(c.width) * c.channels, random);
            std::vector<std::uint8_t> expected(row.size());
            for (int x = 0; x < c.width; ++x)
                for (int i = 0; i < c.channels; ++i)
                    expected[x * c.channels + i] = referenceLensSample(
                        row[x * c.channels + i], referenceLensFactor(c.width, c.height, c.lens, x, y));
            const double dy = y - static_cast<double>(c.lens.centreY);
            ways.check(row, expected, c.width, c.channels, lens, dy * dy,
                       std::to_string(c.width) + "x" + std::to_string(c.channels) + " row " + std::to_string(y));
        }
    }
    EXPECT_GT(ways.fixedRows, 0);
    if (ways.vectorRows == 0)
        GTEST_SKIP() << "this processor has no AVX-512; the vector rows were not checked";
}

// Factors 1 + s dx^2 / 64 about column 6 of a centre row: binary fractions whose products
// land exactly on halves, negative factors (s = -1) and, far out, factors of 4 and more
// that leave the row to double precision.
TEST(LensPaths, ProductsOnAHalfRoundUpWhateverTheWay)
{
    std::mt19937 random(41);
    LensWays ways;
    for (const double strength : {1.0, -1.0, 0.25})
        for (const int width : {8, 16, 25, 40}) {
            const LensModel lens{1.0, 0.0, 1.0 / 64, strength, 6};
            for (int channels = 1; channels <= 4; ++channels) {
                std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * channels);
                for (auto& sample : row)
                    sample = static_cast<std::uint8_t>(random() % 128 * 2);
                std::vector<std::uint8_t> expected(row.size());
                for (int x = 0; x < width; ++x)
                    for (int i = 0; i < channels; ++i)
                        expected[x * channels + i] =
                            referenceLensSample(row[x * channels + i], 1 + strength * (x - 6) * (x - 6) / 64);
                ways.check(row, expected, width, channels, lens, 0.0,
                           "strength " + std::to_string(strength) + " width " + std::to_string(width) + "x" +
                               std::to_string(channels));
            }
        }
    EXPECT_GT(ways.fixedRows, 0);
}

// Factors just below 1.5 (1.5 - 2^-30 and a little more beside the centre column) round to
// 1.5 in fixed point, where an odd sample's product would lie on a half and round up; the
// exact products lie just below it and round down.
TEST(LensPaths, ProductsJustBelowAHalfRoundDown)
{
    const double below = 0.5 - std::ldexp(1.0, -30), scale = std::ldexp(1.0, -40), dySquared = std::ldexp(1.0, 40);
    const LensModel lens{below, 0.0, scale, 1.0, 20};
    LensWays ways;
    for (int channels = 1; channels <= 4; ++channels)
        for (const int width : {3, 16, 40}) {
            std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * channels);
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<std::uint8_t>(2 * (i % 100) + 1);
            std::vector<std::uint8_t> expected(row.size());
            for (int x = 0; x < width; ++x) {
                const double q = ((x - 20.0) * (x - 20.0) + dySquared) * scale;
                for (int i = 0; i < channels; ++i)
                    expected[x * channels + i] = referenceLensSample(row[x * channels + i], 1 + below * q);
            }
            ways.check(row, expected, width, channels, lens, dySquared,
                       "width " + std::to_string(width) + "x" + std::to_string(channels));
        }
    EXPECT_EQ(ways.fixedRows, 12);
}

} // namespace
