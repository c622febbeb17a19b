/*
 * Feeds the camera pipeline and the single image functions inputs at or past their limits, and
 * compares return codes, gains and output bytes with fixed expectations. The cases in kBadInputs
 * run through one loop, which prepares common settings that each row then alters. Other tests call
 * the functions directly, or hold the pipeline against known levels, a frame built step by step or
 * a second run. The parameter object carries results back as well as settings in, so a test that
 * runs the pipeline twice must save or check the first result before the second run.
 */
#include "KitImages.h"

#include <zel/zel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace zel;

// Inputs that could crash, overrun, divide by zero or pass a broken frame off as good: each is
// reported, or changes nothing.
struct BadInput {
    const char* what;
    int width, height;
    // Fills every raw byte, so the frame is flat; 0 gives the white balance nothing to measure.
    std::uint8_t rawLevel;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It runs after
    // the common settings and overrides them.
    void (*setUp)(CameraPipelineParameters&);
    eReturnCode expected;
    bool gainsKept;   // the white balance must leave the gains as they were
    bool rgbUntouched; // a failed frame must not be written
};

// Rows that expect ReturnSuccess let the frame be written and only hold the gains; rows that
// expect an error also demand an unwritten frame. The red gain NaN row has gainsKept false because
// its own setup replaces the 1.25 that the check compares with.
const BadInput kBadInputs[] = {
    {"white point right of the image", 64, 32, 128,
     [](CameraPipelineParameters& p) { p.awbMode = 1; p.whitePointX = 64; }, ReturnSuccess, true, false},
    {"white point below the image", 64, 32, 128,
     [](CameraPipelineParameters& p) { p.awbMode = 1; p.whitePointY = 5000; }, ReturnSuccess, true, false},
    {"white point left of the image", 64, 32, 128,
     [](CameraPipelineParameters& p) { p.awbMode = 1; p.whitePointX = -1; }, ReturnSuccess, true, false},
    {"empty region, no near-white pixel", 64, 32, 128, [](CameraPipelineParameters& p) { p.awbMode = 2; },
     ReturnSuccess, true, false},
    {"black frame, adaptive", 128, 64, 0, [](CameraPipelineParameters& p) { p.awbMode = 0; }, ReturnSuccess,
     true, false},
    {"black frame, grey world", 128, 64, 0,
     [](CameraPipelineParameters& p) { p.awbMode = 0; p.awbMethod = AutoWhiteBalanceGreyWorld; }, ReturnSuccess,
     true, false},
    {"black frame, region", 128, 64, 0,
     [](CameraPipelineParameters& p) { p.awbMode = 2; p.awbRegionRight = 128; p.awbRegionBottom = 64; },
     ReturnSuccess, true, false},
    {"edge sense", 64, 32, 128, [](CameraPipelineParameters& p) { p.bayer2RGBMethod = Bayer2RGBEdgeSense; },
     ReturnUnsupportedMethod, true, true},
    {"method 8", 64, 32, 128, [](CameraPipelineParameters& p) { p.bayer2RGBMethod = eBayer2RGBMethod(8); },
     ReturnInvalidMethod, true, true},
    {"pattern 511", 64, 32, 128, [](CameraPipelineParameters& p) { p.bayerMatrix = eBayerMatrix(511); },
     ReturnInvalidBayerMatrix, true, true},
    {"16-bit samples with 0 significant bits", 64, 32, 0, [](CameraPipelineParameters& p) {
         p.bayerDepth = 1; p.bayerBits = 0;
     },
     ReturnFailure, true, true},
    {"gamma 129", 64, 32, 128, [](CameraPipelineParameters& p) { p.gamma = 129.0f; }, ReturnFailure, true, true},
    {"brightness NaN", 64, 32, 128, [](CameraPipelineParameters& p) { p.brightness = std::nanf(""); },
     ReturnFailure, true, true},
    {"contrast infinite", 64, 32, 128, [](CameraPipelineParameters& p) { p.contrast = INFINITY; }, ReturnFailure,
     true, true},
    {"red gain NaN", 64, 32, 128, [](CameraPipelineParameters& p) { p.redGain = std::nanf(""); }, ReturnFailure,
     false, true},
    {"colour matrix entry infinite", 64, 32, 128, [](CameraPipelineParameters& p) { p.colorMatrix[1][2] = -INFINITY; },
     ReturnFailure, true, true},
    {"unsharp radius NaN", 64, 32, 128,
     [](CameraPipelineParameters& p) { p.unsharpMask = true; p.unsharpRadius = std::nanf(""); }, ReturnFailure,
     true, true},
    {"unsharp amount infinite", 64, 32, 128,
     [](CameraPipelineParameters& p) { p.unsharpMask = true; p.unsharpAmount = INFINITY; }, ReturnFailure, true,
     true},
    {"lens parameter huge", 64, 32, 128,
     [](CameraPipelineParameters& p) { p.lensDistort = true; p.lensBrighten = 1; p.lensParam2 = 1e30f; },
     ReturnFailure, true, true},
};

// Parameters whose integer steps would be undefined (NaN, infinity, values past any integer)
// or whose work would grow without bound: each function refuses them and changes nothing.
TEST(Faults, UnusableFloatParametersAreRefused)
{
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        // Unlike BadInput::setUp this has to be a std::function, because the lambdas capture nan.
        std::function<bool(KitImage&)> run;  // false: refused by its result
    };
    const Case cases[] = {
        {"gamma NaN", [&](KitImage& i) { return Gamma(i.data(), i.width, i.height, 3, nan, nullptr); }},
        {"gamma 129", [&](KitImage& i) { return Gamma(i.data(), i.width, i.height, 3, 129.0f, nullptr); }},
        {"gamma -200", [&](KitImage& i) { return Gamma(i.data(), i.width, i.height, 3, -200.0f, nullptr); }},
        {"brightness infinite",
         [&](KitImage& i) { return BrightnessContrast(i.data(), i.width, i.height, 3, INFINITY, 1.0f, nullptr); }},
        {"brightness 1e30",
         [&](KitImage& i) { return BrightnessContrast(i.data(), i.width, i.height, 3, 1e30f, 1.0f, nullptr); }},
        {"contrast NaN",
         [&](KitImage& i) { return BrightnessContrast(i.data(), i.width, i.height, 3, 0.0f, nan, nullptr); }},
        {"gain NaN", [&](KitImage& i) {
             return RGBScale(i.data(), i.width, i.height, 3, PixelFormatRGB, 1.0f, nan, 1.0f, nullptr, nullptr);
         }},
        {"gain infinite", [&](KitImage& i) {
             return RGBScale(i.data(), i.width, i.height, 3, PixelFormatBGR, INFINITY, 1.0f, 1.0f, nullptr, nullptr);
         }},
        {"saturation NaN",
         [&](KitImage& i) { return Saturation(i.data(), i.width, i.height, 3, ColorSpaceHLS, nan, nullptr); }},
        {"saturation 1e30",
         [&](KitImage& i) { return Saturation(i.data(), i.width, i.height, 3, ColorSpaceYCbCr, 1e30f, nullptr); }},
    };
    // Pairs of radius and amount. The test reads no result from UnsharpMask, so a refusal shows
    // only as unchanged bytes. Radius -10 is refused here while -9.5 is accepted at the end of the
    // test.
    const float unsharp[][2] = {{nan, 1.0f}, {INFINITY, 1.0f}, {-10.0f, 1.0f}, {-1e9f, 1.0f},
                                {1e9f, 1.0f}, {2.0f, nan},     {2.0f, -INFINITY}};
    // Triples of param1, param2 and brighten, each with one value that is unusable; the others are
    // ordinary, so the refusal has to come from that one.
    const float lens[][3] = {{nan, 0, 10}, {0, INFINITY, 10}, {1e7f, 0, 10}, {1, 1, nan}, {1, 1, -1e30f}};
    std::mt19937 random(5);
    KitImage original(40, 30);
    original.randomise(random);
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so a change made by one cannot carry over into the
        // next comparison.
        KitImage image = original;
        EXPECT_FALSE(c.run(image)) << c.what;
        EXPECT_EQ(image.bytes, original.bytes) << c.what;
    }
    for (const auto& [radius, amount] : unsharp) {
        KitImage image = original;
        UnsharpMask(image.data(), 40, 30, 3, PixelFormatRGB, radius, amount, 0, nullptr);
        EXPECT_EQ(image.bytes, original.bytes) << "unsharp mask radius " << radius << " amount " << amount;
    }
    for (const auto& [param1, param2, brighten] : lens) {
        KitImage image = original;
        LensDistort(image.data(), 40, 30, 3, PixelFormatRGB, 20, 15, param1, param2, brighten, nullptr);
        EXPECT_EQ(image.bytes, original.bytes) << "lens " << param1 << ", " << param2 << ", " << brighten;
        // The bands 0 to 10, 10 to 20 and 20 to 30 together cover all 30 rows. The row function is
        // called on its own here, so it has to refuse the parameters itself and cannot lean on a
        // check in LensDistort.
        for (const int first : {0, 10, 20})
            LensDistortRows(image.data(), 40, 30, 3, PixelFormatRGB, 20, 15, param1, param2, brighten, first,
                            first + 10);
        EXPECT_EQ(image.bytes, original.bytes) << "lens bands " << param1 << ", " << param2 << ", " << brighten;
    }

    // The largest accepted values still work.
    KitImage image = original;
    // 127 lies just inside the refused 129, as -9.5 does to -10 and 65536 to 1e9. The three calls
    // share one image, so each works on the output of the one before.
    EXPECT_TRUE(Gamma(image.data(), 40, 30, 3, 127.0f, nullptr));
    UnsharpMask(image.data(), 40, 30, 3, PixelFormatRGB, -9.5f, 1.0f, 0, nullptr);
    UnsharpMask(image.data(), 40, 30, 3, PixelFormatRGB, 65536.0f, 1.0f, 0, nullptr);
}

// With blue first, every step reads blue first: the result is the red-first result with its
// red and blue bytes exchanged.
TEST(Faults, BlueFirstPipelineAppliesEachGainToItsOwnChannel)
{
    std::mt19937 random(9);
    KitImage scene(48, 32);
    scene.randomise(random);
    const std::vector<std::uint8_t> raw = mosaic(scene, BayerMatrixBGGR);
    CameraPipelineParameters p;
    CameraPipelineDefaultParameters(p);
    p.bayer2RGBMethod = Bayer2RGBBilinear;
    // The two gains must differ: with equal ones, a gain applied to the wrong end of the pixel
    // would give the same bytes and go unnoticed.
    p.redGain = 1.5f;
    p.blueGain = 0.5f;
    p.gamma = 0.8f;
    p.calcMeanLuminance = true;
    KitImage redFirst(48, 32), blueFirst(48, 32);
    // Both runs read the same raw frame, so the comparison relies on the first run leaving it
    // unchanged. The const_cast is needed because the pipeline takes a pointer to non-const
    // samples.
    ASSERT_EQ(CameraPipelineProcess(p, const_cast<std::uint8_t*>(raw.data()), redFirst.data(), 48, 32, nullptr),
              ReturnSuccess);
    // Saved now because the second run stores its own mean in the same field.
    const int luminance = p.meanLuminance;
    p.pixelFormat = PixelFormatBGR;
    ASSERT_EQ(CameraPipelineProcess(p, const_cast<std::uint8_t*>(raw.data()), blueFirst.data(), 48, 32, nullptr),
              ReturnSuccess);
    EXPECT_EQ(p.meanLuminance, luminance);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            const std::uint8_t* a = redFirst.pixel(x, y);
            const std::uint8_t* b = blueFirst.pixel(x, y);
            // ASSERT rather than EXPECT ends the test at the first wrong pixel instead of
            // reporting up to 1536 of them.
            ASSERT_TRUE(a[0] == b[2] && a[1] == b[1] && a[2] == b[0]) << x << "," << y;
        }
}

TEST(Faults, BadInputsAreReportedOrChangeNothing)
{
    for (const BadInput& bad : kBadInputs) {
        CameraPipelineParameters p;
        CameraPipelineDefaultParameters(p);
        // Switched on for every row, so that the white balance has the chance to overwrite the
        // gains. The starting gains differ from 1 and are exact binary fractions, which lets the
        // checks below compare floats with EXPECT_EQ.
        p.autoWhiteBalance = true;
        p.redGain = 1.25f;
        p.blueGain = 0.75f;
        p.gamma = 0.5f;
        bad.setUp(p);
        // Two bytes per pixel, 4096 for a 64 x 32 frame: the row with 16-bit samples needs them
        // all, and 8-bit rows use the first half.
        std::vector<std::uint8_t> raw(2 * bad.width * bad.height, bad.rawLevel);
        // The fill 0x5A marks bytes nobody has written; a frame that must stay untouched is
        // compared with a fresh image of the same fill.
        KitImage rgb(bad.width, bad.height, 3, 0x5A);
        EXPECT_EQ(CameraPipelineProcess(p, raw.data(), rgb.data(), bad.width, bad.height, nullptr), bad.expected)
            << bad.what;
        if (bad.gainsKept) {
            EXPECT_EQ(p.redGain, 1.25f) << bad.what;
            EXPECT_EQ(p.greenGain, 1.0f) << bad.what;
            EXPECT_EQ(p.blueGain, 0.75f) << bad.what;
        }
        if (bad.rgbUntouched) {
            EXPECT_EQ(rgb.bytes, KitImage(bad.width, bad.height, 3, 0x5A).bytes) << bad.what;
        }
    }
}

// 3 x 642 bytes is not a multiple of 4: the rows must land at the aligned stride that the
// caller's image uses, and come out as a stride-aligned frame of the same scene would.
TEST(Faults, RowsOfUnalignedWidthKeepTheirLayout)
{
    std::mt19937 random(6);
    KitImage scene(642, 20);
    scene.randomise(random);
    const std::vector<std::uint8_t> raw = mosaic(scene, BayerMatrixBGGR);
    // The decoder's output is read as rows of 1926 bytes with no gap, while KitImage rows start
    // 1928 bytes apart. The loop below therefore copies row by row; one block copy would shift
    // each row by two more bytes than the last.
    std::vector<std::uint8_t> packed(3 * 642 * 20);
    ASSERT_EQ(ImageBayerDecoding8bit(raw.data(), packed.data(), 642, 20, BayerMatrixBGGR, Bayer2RGBBilinear),
              ReturnSuccess);
    KitImage expected(642, 20);
    for (int y = 0; y < 20; ++y)
        std::copy_n(&packed[3 * 642 * y], 3 * 642, expected.pixel(0, y));
    // Gamma comes before the unsharp mask because the pipeline's output has to match this order.
    // Both steps round to 8 bits and are not linear, so swapping them would generally give other
    // bytes.
    Gamma(expected.data(), 642, 20, 3, 1.5f, nullptr);
    UnsharpMask(expected.data(), 642, 20, 3, PixelFormatRGB, 2.0f, 1.0f, 0, nullptr);

    CameraPipelineParameters p;
    CameraPipelineDefaultParameters(p);
    p.bayer2RGBMethod = Bayer2RGBBilinear;
    p.gamma = 1.5f;
    p.unsharpMask = true;
    p.unsharpRadius = 2.0f;
    p.unsharpAmount = 1.0f;
    KitImage out(642, 20);
    // Makes sure the case has padding at all: 3 x 642 = 1926, and the next multiple of 4 is 1928.
    // The comparison below covers the 1926 pixel bytes and leaves out the two padding bytes.
    ASSERT_EQ(out.stride(), 1928);
    ASSERT_EQ(CameraPipelineProcess(p, const_cast<std::uint8_t*>(raw.data()), out.data(), 642, 20, nullptr),
              ReturnSuccess);
    for (int y = 0; y < 20; ++y)
        ASSERT_TRUE(std::equal(out.pixel(0, y), out.pixel(0, y) + 3 * 642, expected.pixel(0, y))) << "row " << y;
}

// 16-bit raw samples are demosaiced into the 8-bit RGB buffer the caller sized for 8 bits,
// keeping the most significant bits.
TEST(Faults, SixteenBitSamplesFitTheEightBitBuffer)
{
    const int w = 38, h = 10; // rows of 114 bytes at a stride of 116
    // With 12 significant bits the top 8 are the sample shifted right by 4, so 3200 / 16 = 200,
    // the level expected in every output byte. Keeping the low byte instead would give 3200 mod
    // 256 = 128.
    std::vector<std::uint16_t> raw(w * h, 3200); // 12 significant bits
    CameraPipelineParameters p;
    CameraPipelineDefaultParameters(p);
    p.bayerDepth = 1;
    p.bayerBits = 12;
    p.bayer2RGBMethod = Bayer2RGBDownsample; // leaves no black border
    // Exactly the caller's buffer: any write past it is caught by AddressSanitizer.
    std::vector<std::uint8_t> rgb(zel::rgbStride(w, 3) * h);
    ASSERT_EQ(CameraPipelineProcess(p, reinterpret_cast<unsigned char*>(raw.data()), rgb.data(), w, h, nullptr),
              ReturnSuccess);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i)
            ASSERT_EQ(rgb[y * zel::rgbStride(w, 3) + i], 200) << y << "," << i;
}

// 3000 x 3000 white pixels sum to 2.2 x 10^9, past a 32-bit signed sum. (Downsampling is
// one of the methods that leave no black border.)
TEST(Faults, MeanLuminanceOfLargeBrightFrames)
{
    const int side = 3000;
    // Rows of 9000 bytes are already a multiple of 4, so the RGB buffer needs no padding.
    std::vector<std::uint8_t> raw(side * side, 255), rgb(3 * side * side);
    CameraPipelineParameters p;
    CameraPipelineDefaultParameters(p);
    p.calcMeanLuminance = true;
    p.bayer2RGBMethod = Bayer2RGBDownsample;
    ASSERT_EQ(CameraPipelineProcess(p, raw.data(), rgb.data(), side, side, nullptr), ReturnSuccess);
    // A mean of 248 over 9,000,000 pixels means a sum of 2,232,000,000, above the 32-bit signed
    // limit of 2,147,483,647. Wrapped to 32 bits it would turn negative and give a mean near -229.
    EXPECT_EQ(p.meanLuminance, 248);
    // Repeats the measurement with a saturation change in play. White has no colour to weaken, so
    // the mean must stay the same.
    p.saturation = 0.9f;
    ASSERT_EQ(CameraPipelineProcess(p, raw.data(), rgb.data(), side, side, nullptr), ReturnSuccess);
    EXPECT_EQ(p.meanLuminance, 248);
}

// The image is one flat colour, so any region that still holds pixels yields the same gains: red
// 100 / 50 = 2 and blue 100 / 200 = 0.5. A region with no pixels must leave the gains at their
// starting value of 3, which no measurement here produces.
TEST(Faults, WhiteBalanceOfSmallEmptyAndOutlyingRegions)
{
    KitImage image(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, {50, 100, 200});
    struct Case {
        const char* what;
        int left, top, right, bottom, method;
        float red, blue;
    };
    // Right and bottom are exclusive, so left 5 and right 5 is empty. Regions that overlap the
    // image count only their inside part: 30,20 to 4000,3000 leaves 10 x 10 pixels, and -50,-50 to
    // 5,5 leaves 5 x 5.
    const Case cases[] = {
        {"image smaller than a block", 0, 0, 40, 30, AutoWhiteBalanceAdaptive, 2.0f, 0.5f},
        {"empty region", 5, 5, 5, 9, AutoWhiteBalanceGreyWorld, 3.0f, 3.0f},
        {"inverted region", 9, 9, 2, 2, AutoWhiteBalanceGreyWorld, 3.0f, 3.0f},
        {"region past the image", 30, 20, 4000, 3000, AutoWhiteBalanceGreyWorld, 2.0f, 0.5f},
        {"region wholly outside", 100, 100, 200, 200, AutoWhiteBalanceGreyWorld, 3.0f, 3.0f},
        {"region before the image", -50, -50, 5, 5, AutoWhiteBalanceGreyWorld, 2.0f, 0.5f},
    };
    for (const Case& c : cases) {
        float red = 3, green = 3, blue = 3;
        AutoWhiteBalance(image.data(), 40, 30, 3, PixelFormatRGB, c.left, c.top, c.right, c.bottom, red, green,
                         blue, eAutoWhiteBalanceMethod(c.method));
        EXPECT_FLOAT_EQ(red, c.red) << c.what;
        EXPECT_FLOAT_EQ(blue, c.blue) << c.what;
    }
}

} // namespace
