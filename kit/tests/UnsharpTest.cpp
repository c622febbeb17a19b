#include "KitImages.h"

#include <zel/finishing.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace zel;

// A literal, unoptimised unsharp mask: copy, horizontal and vertical passes over gathered
// lines, combination. The kit's version is restructured for speed and must agree exactly.
namespace reference {

std::vector<double> kernel(float radius)
{
    const double sigma = std::fabs(radius) + 1.0, reach = 2 * sigma;
    const int n = std::max(2 * static_cast<int>(std::ceil(reach - 0.5)) + 1, 1), m = n / 2;
    std::vector<double> k(n);
    for (int i = m + 1; i < n; ++i) {
        double sum = 0;
        for (int j = 1; j <= 50; ++j) {
            const double x = i - m - 0.5 + 0.02 * j;
            if (x <= reach)
                sum += std::exp(-x * x / (2 * sigma * sigma));
        }
        k[i] = sum / 50;
        k[n - 1 - i] = k[i];
    }
    double centre = 0;
    for (int j = 0; j <= 50; ++j)
        centre += std::exp(-(0.02 * j - 0.5) * (0.02 * j - 0.5) / (2 * sigma * sigma));
    k[m] = centre / 51;
    double total = 0;
    for (double v : k)
        total += v;
    for (double& v : k)
        v /= total;
    return k;
}

void gaussian(const std::uint8_t* a, std::uint8_t* b, int len, int ch, const std::vector<double>& k)
{
    const int n = static_cast<int>(k.size()), m = n / 2;
    for (int p = 0; p < len; ++p)
        for (int c = 0; c < ch; ++c) {
            double sum = 0, scale = 0;
            for (int t = 0; t < n; ++t) {
                const int q = p - m + t;
                if (q < 0 || q >= len)
                    continue;
                sum += k[t] * a[q * ch + c];
                scale += k[t];
            }
            const bool whole = n <= len && p >= m && p < len - m;
            b[p * ch + c] = static_cast<std::uint8_t>(static_cast<int>((whole ? sum : sum / scale) + 0.5));
        }
}

void box(const std::uint8_t* a, std::uint8_t* b, int len, int ch, int from, int to)
{
    for (int o = 0; o < len; ++o)
        for (int c = 0; c < ch; ++c) {
            int sum = 0, count = 0;
            for (int q = std::max(o + from, 0); q <= std::min(o + to, len - 1); ++q, ++count)
                sum += a[q * ch + c];
            b[o * ch + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
        }
}

void blurLine(std::vector<std::uint8_t>& a, std::vector<std::uint8_t>& b, int len, int ch, float radius)
{
    if (radius < 10) {
        gaussian(a.data(), b.data(), len, ch, kernel(radius));
        return;
    }
    const int d = static_cast<int>(std::sqrt(2 * M_PI) * 3 * radius / 4 + 0.5);
    if (d % 2) {
        box(a.data(), b.data(), len, ch, -(d - 1) / 2, (d - 1) / 2);
        box(b.data(), a.data(), len, ch, -(d - 1) / 2, (d - 1) / 2);
        box(a.data(), b.data(), len, ch, -(d - 1) / 2, (d - 1) / 2);
    } else {
        box(a.data(), b.data(), len, ch, -d / 2 + 1, d / 2);
        box(b.data(), a.data(), len, ch, -d / 2, d / 2 - 1);
        box(a.data(), b.data(), len, ch, -d / 2, d / 2);
    }
}

void unsharp(KitImage& image, float radius, float amount, int threshold)
{
    const int w = image.width, h = image.height, ch = image.channels;
    const KitImage copy = image;
    std::vector<std::uint8_t> a(std::max(w, h) * ch), b(a.size());
    for (int y = 0; y < h; ++y) {
        std::copy_n(copy.pixel(0, y), w * ch, a.begin());
        blurLine(a, b, w, ch, radius);
        std::copy_n(b.begin(), w * ch, image.pixel(0, y));
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            std::copy_n(image.pixel(x, y), ch, a.begin() + y * ch);
        blurLine(a, b, h, ch, radius);
        for (int y = 0; y < h; ++y)
            std::copy_n(b.begin() + y * ch, ch, image.pixel(x, y));
    }
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * ch; ++i) {
            const int o = copy.pixel(0, y)[i];
            int diff = o - image.pixel(0, y)[i];
            if (std::abs(2 * diff) < threshold)
                diff = 0;
            const int v = static_cast<int>(static_cast<float>(o) + amount * static_cast<float>(diff));
            image.pixel(0, y)[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
}

} // namespace reference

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
        reference::unsharp(expected, c.radius, c.amount, c.threshold);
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
        reference::unsharp(expected, radius, 1.0f, 0);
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
