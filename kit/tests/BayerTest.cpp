#include "KitImages.h"

#include <zel/bayer.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace zel;

const eBayerMatrix kPatterns[] = {BayerMatrixRGGB, BayerMatrixGBRG, BayerMatrixGRBG, BayerMatrixBGGR};
const eBayer2RGBMethod kMethods[] = {Bayer2RGBNearest,    Bayer2RGBSimple, Bayer2RGBBilinear, Bayer2RGBHQLinear,
                                     Bayer2RGBDownsample, Bayer2RGBVNG,    Bayer2RGBAHD};

TEST(BayerDecoding, RefusedMethodsAndPatternsLeaveTheOutputUntouched)
{
    struct Case {
        int pattern, method;
        eReturnCode expected;
    };
    const Case cases[] = {
        {BayerMatrixRGGB, 5, ReturnUnsupportedMethod}, {511, 5, ReturnUnsupportedMethod},
        {BayerMatrixBGGR, 8, ReturnInvalidMethod},     {516, 8, ReturnInvalidMethod},
        {BayerMatrixGRBG, -1, ReturnInvalidMethod},    {511, 0, ReturnInvalidBayerMatrix},
        {516, 0, ReturnInvalidBayerMatrix},            {0, 2, ReturnInvalidBayerMatrix},
    };
    const int w = 16, h = 12;
    std::vector<std::uint8_t> raw(w * h, 77);
    std::vector<std::uint16_t> raw16(w * h, 77);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> rgb(3 * w * h, 0xAB);
        std::vector<std::uint16_t> rgb16(3 * w * h, 0xABCD);
        EXPECT_EQ(ImageBayerDecoding8bit(raw.data(), rgb.data(), w, h, eBayerMatrix(c.pattern),
                                         eBayer2RGBMethod(c.method)),
                  c.expected)
            << "pattern " << c.pattern << " method " << c.method;
        EXPECT_EQ(ImageBayerDecoding16bit(raw16.data(), rgb16.data(), w, h, eBayerMatrix(c.pattern),
                                          eBayer2RGBMethod(c.method), 12),
                  c.expected)
            << "pattern " << c.pattern << " method " << c.method;
        EXPECT_EQ(rgb, std::vector<std::uint8_t>(3 * w * h, 0xAB));
        EXPECT_EQ(rgb16, std::vector<std::uint16_t>(3 * w * h, 0xABCD));
    }
}

// A scene of eight colour patches, seen through each colour-filter pattern and demosaiced by
// each method, comes back with its patches' colours.
TEST(BayerDecoding, EveryPatternAndMethodRecoversColourPatches)
{
    const Rgb patches[8] = {{200, 30, 30},   {30, 200, 30},  {30, 30, 200},  {128, 128, 128},
                            {220, 200, 40},  {40, 180, 200}, {190, 40, 170}, {240, 240, 240}};
    const int side = 24;
    KitImage scene(4 * side, 2 * side);
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x) {
            const Rgb& c = patches[(y / side) * 4 + x / side];
            scene.setPixel(x, y, {c.r, c.g, c.b});
        }
    const int margin = 4, tolerance = 6;
    for (eBayerMatrix pattern : kPatterns) {
        const std::vector<std::uint8_t> raw = mosaic(scene, pattern);
        for (eBayer2RGBMethod method : kMethods) {
            std::vector<std::uint8_t> rgb(3 * scene.width * scene.height);
            ASSERT_EQ(ImageBayerDecoding8bit(raw.data(), rgb.data(), scene.width, scene.height, pattern, method),
                      ReturnSuccess);
            int worst = 0;
            for (int y = 0; y < scene.height; ++y)
                for (int x = 0; x < scene.width; ++x) {
                    if (x % side < margin || x % side >= side - margin || y % side < margin ||
                        y % side >= side - margin)
                        continue;
                    const std::uint8_t* out = &rgb[3 * (y * scene.width + x)];
                    const Rgb& c = patches[(y / side) * 4 + x / side];
                    worst = std::max({worst, std::abs(out[0] - c.r), std::abs(out[1] - c.g),
                                      std::abs(out[2] - c.b)});
                }
            EXPECT_LE(worst, tolerance) << "pattern " << pattern << " method " << method;
        }
    }
}

TEST(BayerDecoding, DownsampleFillsTheWholeFrame)
{
    // Left half red, right half blue: a half-size result left at the start of the buffer
    // would show blue in the left half of the lower rows.
    KitImage scene(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            scene.setPixel(x, y, x < 16 ? std::initializer_list<int>{220, 20, 20} : std::initializer_list<int>{20, 20, 220});
    const std::vector<std::uint8_t> raw = mosaic(scene, BayerMatrixGRBG);
    std::vector<std::uint8_t> rgb(3 * 32 * 16, 0);
    ASSERT_EQ(ImageBayerDecoding8bit(raw.data(), rgb.data(), 32, 16, BayerMatrixGRBG, Bayer2RGBDownsample),
              ReturnSuccess);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::uint8_t* out = &rgb[3 * (y * 32 + x)];
            const int expectedRed = x < 16 ? 220 : 20;
            EXPECT_NEAR(out[0], expectedRed, 2) << x << "," << y;
            EXPECT_NEAR(out[2], 240 - expectedRed, 2) << x << "," << y;
        }
}

TEST(BayerDecoding, SixteenBitSamplesKeepTheirColours)
{
    KitImage scene(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            scene.setPixel(x, y, {200, 100, 50});
    const std::vector<std::uint8_t> raw8 = mosaic(scene, BayerMatrixBGGR);
    std::vector<std::uint16_t> raw(raw8.begin(), raw8.end());
    for (auto& v : raw)
        v = static_cast<std::uint16_t>(v * 16); // 12 significant bits
    for (eBayer2RGBMethod method : kMethods) {
        std::vector<std::uint16_t> rgb(3 * 16 * 16);
        ASSERT_EQ(ImageBayerDecoding16bit(raw.data(), rgb.data(), 16, 16, BayerMatrixBGGR, method, 12),
                  ReturnSuccess);
        const std::uint16_t* centre = &rgb[3 * (8 * 16 + 8)];
        EXPECT_NEAR(centre[0], 3200, 16) << "method " << method;
        EXPECT_NEAR(centre[1], 1600, 16) << "method " << method;
        EXPECT_NEAR(centre[2], 800, 16) << "method " << method;
    }
}

// AHD builds its tables on first use; decodes started at once on several threads must all see
// complete tables.
TEST(BayerDecoding, ConcurrentAhdDecodesAgree)
{
    std::mt19937 random(7);
    KitImage scene(64, 48);
    scene.randomise(random);
    const std::vector<std::uint8_t> raw = mosaic(scene, BayerMatrixRGGB);
    std::vector<std::vector<std::uint8_t>> results(4, std::vector<std::uint8_t>(3 * 64 * 48));
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&raw, &result] {
            ImageBayerDecoding8bit(raw.data(), result.data(), 64, 48, BayerMatrixRGGB, Bayer2RGBAHD);
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, results[0]);
}

} // namespace
