#include "KitImages.h"
#include "LensReference.h"

#include <zel/finishing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace zel;

TEST(LensDistort, FactorAtCentreHalfDiagonalAndCorners)
{
    struct Case {
        float param1, param2, brighten;
        int x, y, in, expected;
    };
    // 100 x 100 about (50, 50): q is 1 at (0, 0), 0.25 at (25, 25), 0 at the centre.
    const Case cases[] = {
        {100, 0, -10, 0, 0, 100, 150},   {100, 0, -10, 0, 0, 200, 255},   {100, 0, -10, 50, 50, 100, 100},
        {100, 0, -10, 25, 25, 100, 113}, {0, 100, -10, 25, 25, 100, 103}, {0, 100, -10, 0, 0, 100, 150},
        {100, 0, 10, 0, 0, 100, 50},     {100, 0, 10, 25, 25, 100, 88},   {100, 100, -20, 0, 0, 60, 180},
        {100, 0, 0, 0, 0, 100, 100},
    };
    for (const Case& c : cases) {
        KitImage image(100, 100, 4, static_cast<std::uint8_t>(c.in));
        LensDistort(image.data(), 100, 100, 4, PixelFormatRGB, 50, 50, c.param1, c.param2, c.brighten, nullptr);
        EXPECT_EQ(std::vector<int>(image.pixel(c.x, c.y), image.pixel(c.x, c.y) + 4),
                  std::vector<int>(4, c.expected))
            << "params " << c.param1 << "/" << c.param2 << " brighten " << c.brighten << " at " << c.x << ","
            << c.y;
    }
}

struct GeometryCase {
    int width, height, channels, centreX, centreY;
    float param1, param2, brighten;
};

// Every sample of a random image per case, against the definition in double precision.
void expectAgreementWithTheDefinition(const std::vector<GeometryCase>& cases, unsigned seed)
{
    std::mt19937 random(seed);
    for (const GeometryCase& c : cases) {
        KitImage image(c.width, c.height, c.channels);
        image.randomise(random);
        KitImage expected = image;
        referenceLensDistort(expected, {c.centreX, c.centreY, c.param1, c.param2, c.brighten});
        LensDistort(image.data(), c.width, c.height, c.channels, PixelFormatRGB, c.centreX, c.centreY, c.param1,
                    c.param2, c.brighten, nullptr);
        for (int y = 0; y < c.height; ++y)
            ASSERT_TRUE(std::equal(image.pixel(0, y), image.pixel(0, y) + c.width * c.channels, expected.pixel(0, y)))
                << c.width << "x" << c.height << "x" << c.channels << " centre " << c.centreX << "," << c.centreY
                << " row " << y;
    }
}

// Centres inside and outside the image, 3 and 4 channels.
TEST(LensDistort, AgreesWithTheDefinitionEverywhere)
{
    expectAgreementWithTheDefinition({{97, 61, 3, 48, 30, 37.5f, -12.25f, -3.3f},
                                      {97, 61, 3, 10, 55, 80.0f, 40.0f, 7.0f},
                                      {64, 33, 4, 32, 16, -20.0f, 90.0f, -9.9f},
                                      {50, 40, 3, -30, 80, 15.0f, 5.0f, -1.0f},
                                      {3, 2, 3, 1, 1, 100.0f, 100.0f, -20.0f}},
                                     17);
}

// Large frames (worked on in bands of rows on several threads), the same geometry again on
// another image, another geometry after it, centres far outside the frame, and a frame with
// more factor rows than are kept (its rows' factors made as they are needed).
TEST(LensDistort, AgreesWithTheDefinitionOnLargeFramesAndAfterEachOther)
{
    expectAgreementWithTheDefinition({{2592, 1944, 3, 1296, 972, 40.0f, 20.0f, -0.01f},
                                      {2592, 1944, 3, 1296, 972, 40.0f, 20.0f, -0.01f},
                                      {1921, 1081, 3, 960, 540, 100.0f, 0.0f, -10.0f},
                                      {1280, 1025, 4, -3000, 5000, 30.0f, 60.0f, -2.5f},
                                      {1025, 700, 1, 512, 350, -60.0f, 90.0f, 15.0f},
                                      {640, 480, 3, 1 << 30, -(1 << 30), 1.0f, 1.0f, 1.0f},
                                      {4200, 4200, 1, 0, 0, 20.0f, 10.0f, -3.0f}},
                                     19);
}

TEST(LensDistort, MovesNoPixelAndKeepsAlignmentBytes)
{
    KitImage image(7, 5, 3, 0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x)
            image.setPixel(x, y, {x * 30, y * 50, 100});
        image.pixel(0, y)[21] = 0xEE;
        image.pixel(0, y)[22] = 0xEE;
        image.pixel(0, y)[23] = 0xEE;
    }
    LensDistort(image.data(), 7, 5, 3, PixelFormatRGB, 3, 2, 50, 50, -10, nullptr);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(image.pixel(0, y)[21] + image.pixel(0, y)[22] + image.pixel(0, y)[23], 3 * 0xEE);
    EXPECT_EQ(image.pixel(0, 2)[0], 0);         // a black sample stays black
    EXPECT_EQ(image.pixel(3, 2)[0], 90);        // the centre keeps its value
    EXPECT_GT(image.pixel(6, 4)[1], 200);       // a corner brightens
}

// Bands of rows corrected one by one, in any order, against the whole image corrected at once,
// byte for byte (alignment bytes included): random and saturated images, odd widths, 1-row
// and 1-pixel frames, 1 to 4 channels, centres inside and far outside, a frame too large for
// its factor rows to be kept, and band heights that do not divide the frame's.
TEST(LensDistortRows, BandsGiveTheWholeImagesBytes)
{
    struct Case {
        GeometryCase geometry;
        std::function<void(KitImage&, std::mt19937&)> fill;
    };
    const auto random = [](KitImage& image, std::mt19937& r) { image.randomise(r); };
    const auto saturated = [](KitImage& image, std::mt19937& r) {
        for (std::size_t i = 0; i < image.bytes.size(); ++i)
            image.bytes[i] = (r() & 1) ? 255 : 0;
    };
    const auto full = [](KitImage& image, std::mt19937&) { std::fill(image.bytes.begin(), image.bytes.end(), 255); };
    const Case cases[] = {
        {{97, 61, 3, 48, 30, 37.5f, -12.25f, -3.3f}, random},
        {{97, 61, 3, 48, 30, 100.0f, 100.0f, -20.0f}, saturated},
        {{1921, 1081, 3, 960, 540, 100.0f, 0.0f, -10.0f}, random},
        {{1920, 1080, 3, 960, 540, -7.0f, -11.0f, -20.0f}, full},
        {{333, 1, 3, 166, 0, 40.0f, 20.0f, -5.0f}, random},
        {{1, 1, 3, 0, 0, 40.0f, 20.0f, -5.0f}, random},
        {{1, 77, 4, 0, 38, 40.0f, 20.0f, 5.0f}, saturated},
        {{64, 33, 2, 32, 16, -20.0f, 90.0f, -9.9f}, random},
        {{50, 40, 1, -30, 80, 15.0f, 5.0f, -1.0f}, random},
        {{640, 480, 3, 1 << 30, -(1 << 30), 1.0f, 1.0f, 1.0f}, random},
        {{4200, 4200, 1, 0, 0, 20.0f, 10.0f, -3.0f}, random},
    };
    std::mt19937 r(23);
    for (const Case& c : cases) {
        const GeometryCase& g = c.geometry;
        KitImage original(g.width, g.height, g.channels);
        c.fill(original, r);
        KitImage whole = original;
        LensDistort(whole.data(), g.width, g.height, g.channels, PixelFormatRGB, g.centreX, g.centreY, g.param1,
                    g.param2, g.brighten, nullptr);
        for (const int bandRows : {1, 7, std::max(1, g.height - 1), g.height}) {
            KitImage banded = original;
            // Bottom band first, as a band may come before the one that holds row 0.
            for (int last = g.height; last > 0; last -= bandRows)
                LensDistortRows(banded.data(), g.width, g.height, g.channels, PixelFormatRGB, g.centreX, g.centreY,
                                g.param1, g.param2, g.brighten, std::max(0, last - bandRows), last);
            ASSERT_TRUE(banded.bytes == whole.bytes) << g.width << "x" << g.height << "x" << g.channels << " centre "
                                                     << g.centreX << "," << g.centreY << " bands of " << bandRows;
        }
    }
}

// Rows beyond the image are left out; an empty band and a band wholly outside change nothing.
TEST(LensDistortRows, RowsBeyondTheImageAreIgnored)
{
    std::mt19937 r(29);
    KitImage original(31, 9, 3);
    original.randomise(r);
    KitImage whole = original;
    LensDistort(whole.data(), 31, 9, 3, PixelFormatRGB, 15, 4, 60.0f, 30.0f, -8.0f, nullptr);
    KitImage banded = original;
    const int bands[][2] = {{-5, 4}, {4, 4}, {9, 20}, {-10, -2}, {4, 30}};
    for (const auto& band : bands)
        LensDistortRows(banded.data(), 31, 9, 3, PixelFormatRGB, 15, 4, 60.0f, 30.0f, -8.0f, band[0], band[1]);
    EXPECT_TRUE(banded.bytes == whole.bytes);
}

} // namespace
