#include "KitImages.h"
#include "LensReference.h"

#include <zel/finishing.h>

#include <gtest/gtest.h>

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

} // namespace
