/*
 * Runs raw Bayer frames through CameraPipelineProcess and compares the output with independently
 * built expectations: the written-out colour stages, the exported steps called one by one, or
 * values worked out by hand. Frame supplies random scenes together with their demosaiced image,
 * the starting point of the comparisons, while WhiteBalanceScene supplies flat colours with known
 * ratios. The parameter struct carries results as well as settings, since gains and mean luminance
 * are read back from it after a run.
 */
#include "PipelineReference.h"

#include <zel/zel.h>

#include <gtest/gtest.h>

namespace {

using namespace zel;

// A raw frame of a random scene and its demosaiced image in kit rows.
struct Frame {
    int width, height;
    std::vector<std::uint8_t> raw;
    KitImage demosaiced;

    // The demosaiced image comes from the same decoder, Bayer order and method as the run it is
    // compared with. A test that gives the pipeline another method must pass that method here too.
    Frame(int w, int h, std::mt19937& random, eBayer2RGBMethod method = Bayer2RGBSimple)
        : width(w), height(h), demosaiced(w, h)
    {
        KitImage scene(w, h);
        scene.randomise(random);
        raw = mosaic(scene, BayerMatrixBGGR);
        std::vector<std::uint8_t> packed(3 * w * h);
        ImageBayerDecoding8bit(raw.data(), packed.data(), w, h, BayerMatrixBGGR, method);
        // The decoder's rows follow each other at exactly 3 * w bytes, while kit rows may end in
        // alignment bytes, so the copy goes row by row.
        for (int y = 0; y < h; ++y)
            std::copy_n(&packed[3 * w * y], 3 * w, demosaiced.pixel(0, y));
    }

    // Takes the parameters by reference because the pipeline writes its results into them. A wrong
    // return code is recorded as a test failure, but the image is still returned.
    KitImage run(CameraPipelineParameters& p, IProgress* progress = nullptr, eReturnCode expected = ReturnSuccess)
    {
        KitImage out(width, height);
        EXPECT_EQ(CameraPipelineProcess(p, raw.data(), out.data(), width, height, progress), expected);
        return out;
    }
};

// The demosaiced image as the pipeline's later steps see it: blue first when asked.
KitImage inPixelFormat(KitImage image, ePixelFormat format)
{
    if (format == PixelFormatBGR)
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                std::swap(image.pixel(x, y)[0], image.pixel(x, y)[2]);
    return image;
}

// Compares only the 3 * width sample bytes of each row, so alignment bytes may differ. Both images
// must have the same size, as only a's dimensions are used.
bool samePixels(const KitImage& a, const KitImage& b)
{
    for (int y = 0; y < a.height; ++y)
        if (!std::equal(a.pixel(0, y), a.pixel(0, y) + 3 * a.width, b.pixel(0, y)))
            return false;
    return true;
}

TEST(Pipeline, DefaultParameters)
{
    CameraPipelineParameters p;
    p.bayerBits = 12;
    p.meanLuminance = 77;
    p.gamma = 3;
    p.colorMatrix[3][0] = 9;
    p.awbMode = 2;
    EXPECT_EQ(CameraPipelineDefaultParameters(p), ReturnSuccess);
    // bayerBits and meanLuminance keep the values set above; the other fields checked here are
    // reset.
    EXPECT_EQ(p.bayerBits, 12u);
    EXPECT_EQ(p.meanLuminance, 77);
    EXPECT_EQ(p.bayerMatrix, BayerMatrixBGGR);
    EXPECT_EQ(p.bayer2RGBMethod, Bayer2RGBSimple);
    EXPECT_EQ(p.gamma, 1.0f);
    EXPECT_EQ(p.colorMatrix[3][0], 0.0f);
    EXPECT_EQ(p.colorMatrix[3][3], 1.0f);
    EXPECT_EQ(p.awbMode, 0);
    EXPECT_EQ(p.unsharpRadius, 5.0f);
    EXPECT_EQ(p.unsharpAmount, 0.5f);
}

TEST(Pipeline, DefaultsLeaveTheDemosaicedImage)
{
    std::mt19937 random(1);
    Frame frame(64, 40, random);
    CameraPipelineParameters p;
    CameraPipelineDefaultParameters(p);
    // With default parameters no step after demosaicing may alter a byte, which the other tests
    // rely on when they switch on single steps.
    EXPECT_TRUE(samePixels(frame.run(p), frame.demosaiced));
}

// The fused colour pass (no progress object) and the step-by-step stages (with one) both give
// exactly the written-out definition, on random frames and parameter sets, for both pixel
// orders, monochrome, and matrices whose offsets do not fit the vector pass.
TEST(Pipeline, FusedColourPassEqualsStepByStepDefinition)
{
    std::mt19937 random(42);
    for (int round = 0; round < 40; ++round) {
        // 7 and 61 share no factor, so the 40 rounds have 40 different widths from 16 to 76, odd
        // ones included. Round 9 gives 63 % 61 = 2, hence 18 x 17.
        const int width = 16 + round * 7 % 61, height = 8 + round % 13;
        Frame frame(width, height, random);
        CameraPipelineParameters p = randomColourParameters(random);
        KitImage expected = inPixelFormat(frame.demosaiced, p.pixelFormat);
        const int expectedMean = referenceColourStages(expected, p);

        // Each run gets its own copy of the parameters, so the mean luminance written by one
        // cannot stand in for the other's.
        CameraPipelineParameters fusedParameters = p;
        const KitImage fused = frame.run(fusedParameters);
        RecordingProgress progress;
        CameraPipelineParameters stagedParameters = p;
        const KitImage staged = frame.run(stagedParameters, &progress);
        ASSERT_TRUE(samePixels(fused, expected)) << "round " << round;
        ASSERT_TRUE(samePixels(staged, expected)) << "round " << round;
        EXPECT_EQ(fusedParameters.meanLuminance, expectedMean) << "round " << round;
        EXPECT_EQ(stagedParameters.meanLuminance, expectedMean) << "round " << round;
    }
}

// Every step on: the result is that of the exported steps called one after another in the
// pipeline's order.
TEST(Pipeline, StepsRunInOrder)
{
    std::mt19937 random(9);
    Frame frame(120, 104, random);
    CameraPipelineParameters p;
    CameraPipelineDefaultParameters(p);
    p.autoWhiteBalance = true;
    p.awbMethod = AutoWhiteBalanceGreyWorld;
    p.saturation = 1.3f;
    p.colorMatrix[0][1] = 0.1f;
    p.gamma = 0.8f;
    p.brightness = 0.1f;
    p.contrast = 1.4f;
    p.unsharpMask = true;
    p.unsharpRadius = 2;
    p.unsharpAmount = 1;
    p.lensDistort = true;
    p.lensParam1 = 50;
    p.lensBrighten = -5;
    p.calcMeanLuminance = true;
    // The run leaves the gains it found in p, where they are compared with those of the separate
    // white balance call below.
    const KitImage out = frame.run(p);

    KitImage expected = frame.demosaiced;
    float red = 1, green = 1, blue = 1;
    AutoWhiteBalanceFullImage(expected.data(), 120, 104, 3, PixelFormatRGB, red, green, blue,
                              AutoWhiteBalanceGreyWorld);
    EXPECT_EQ(std::vector<float>({p.redGain, p.greenGain, p.blueGain}), std::vector<float>({red, green, blue}));
    int meanBefore = -1;
    // Unit gains and saturation, before the caller's matrix is pushed: this call is here for the
    // mean, which the pipeline reports for the image before colour correction.
    RGBScaleWithSaturation(expected.data(), 120, 104, 3, PixelFormatRGB, 1, 1, 1, 1, &meanBefore, nullptr);
    // RGBScaleWithSaturation has no matrix argument, so the matrix is handed over through this
    // separate call. It must come after the mean is taken and be reset once the scaling is done.
    PushCorrectMatrix(p.colorMatrix);
    RGBScaleWithSaturation(expected.data(), 120, 104, 3, PixelFormatRGB, red, green, blue, 1.3f, nullptr, nullptr);
    ResetCorrectMatrix();
    Gamma(expected.data(), 120, 104, 3, 0.8f, nullptr);
    BrightnessContrast(expected.data(), 120, 104, 3, 0.1f, 1.4f, nullptr);
    UnsharpMask(expected.data(), 120, 104, 3, PixelFormatRGB, 2, 1, 0, nullptr);
    // The centre (60, 52) is the middle of the 120 x 104 frame. The test sets no centre in p, so
    // the pipeline has to arrive at this one from its defaults.
    LensDistort(expected.data(), 120, 104, 3, PixelFormatRGB, 60, 52, 50, 0, -5, nullptr);
    EXPECT_TRUE(samePixels(out, expected));
    EXPECT_EQ(p.meanLuminance, meanBefore);
}

// Pins down when the colour matrix has a visible effect: for a real gain, for monochrome, or for a
// caller's matrix, even if all gains are neutral. A gain one float step above 1 still becomes 1000
// in thousandths, so the pixels stay the same.
TEST(Pipeline, MatrixDecision)
{
    std::mt19937 random(4);
    Frame frame(32, 16, random);
    struct Case {
        const char* what;
        float greenGain;
        bool monochrome;
        float matrixEntry;
        bool changed, grey;
    };
    const Case cases[] = {
        {"neutral", 1.0f, false, 0.0f, false, false},
        {"gain off one by a float step", 1.0000001f, false, 0.0f, false, false},
        {"monochrome with neutral gains", 1.0f, true, 0.0f, true, true},
        {"caller's matrix with neutral gains", 1.0f, false, 0.5f, true, false},
        {"gain 1.2", 1.2f, false, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        CameraPipelineParameters p;
        CameraPipelineDefaultParameters(p);
        p.greenGain = c.greenGain;
        p.monochrome = c.monochrome;
        // Row 0, column 2 feeds red into blue: an entry of 0.5 adds 50 to blue where red is 100.
        p.colorMatrix[0][2] = c.matrixEntry;
        const KitImage out = frame.run(p);
        EXPECT_EQ(!samePixels(out, frame.demosaiced), c.changed) << c.what;
        // Stays true only if the three channels agree in every pixel. The random scene makes a
        // chance match across the whole frame practically impossible, so false is a firm
        // expectation for the colour cases.
        bool grey = true;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                grey = grey && out.pixel(x, y)[0] == out.pixel(x, y)[1] && out.pixel(x, y)[2] == out.pixel(x, y)[1];
        EXPECT_EQ(grey, c.grey) << c.what;
    }
}

// The luminance weights add up to 0.9744, so white gives 255 * 0.9744 = 248.47, cut to 248. The
// mean is taken before the gains, so a red gain of 1.5 does not move it.
TEST(Pipeline, MeanLuminanceOfWhiteIs248)
{
    std::vector<std::uint8_t> raw(64 * 32, 255);
    KitImage out(64, 32);
    for (float gain : {1.0f, 1.5f}) {
        CameraPipelineParameters p;
        CameraPipelineDefaultParameters(p);
        p.calcMeanLuminance = true;
        p.bayer2RGBMethod = Bayer2RGBAHD; // fills the border too
        p.redGain = gain;
        ASSERT_EQ(CameraPipelineProcess(p, raw.data(), out.data(), 64, 32, nullptr), ReturnSuccess);
        EXPECT_EQ(p.meanLuminance, 248) << "gain " << gain;
    }
}

// A two-colour scene whose gains can be worked out by hand as green / red and green / blue: 2 and
// 0.5 for the field, 2 and 4 for the patch. The output image is reused by each balance call.
struct WhiteBalanceScene {
    std::vector<std::uint8_t> raw;
    KitImage out{200, 100};

    // A blue cast with a warm 6 x 6 patch at (8, 18).
    WhiteBalanceScene()
    {
        KitImage scene(200, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool patch = x >= 8 && x < 14 && y >= 18 && y < 24;
                scene.setPixel(x, y, patch ? std::initializer_list<int>{100, 200, 50}
                                           : std::initializer_list<int>{50, 100, 200});
            }
        raw = mosaic(scene, BayerMatrixGRBG);
    }

    // Starts from default parameters on each call, so no gains carry over from an earlier mode,
    // and returns the struct with the gains the pipeline found.
    CameraPipelineParameters balance(int mode, int method, ePixelFormat format = PixelFormatRGB, int x = 0,
                                     int y = 0)
    {
        CameraPipelineParameters p;
        CameraPipelineDefaultParameters(p);
        p.bayerMatrix = BayerMatrixGRBG;
        p.autoWhiteBalance = true;
        p.awbMode = mode;
        p.awbMethod = eAutoWhiteBalanceMethod(method);
        p.pixelFormat = format;
        p.whitePointX = x;
        p.whitePointY = y;
        // Right and bottom are the scene's full size, which lets the region mode be compared with
        // a whole-image run.
        p.awbRegionRight = 200;
        p.awbRegionBottom = 100;
        EXPECT_EQ(CameraPipelineProcess(p, raw.data(), out.data(), 200, 100, nullptr), ReturnSuccess);
        return p;
    }
};

TEST(Pipeline, WhitePointMode)
{
    WhiteBalanceScene scene;
    struct Case {
        ePixelFormat format;
        int x, y;
        float red, blue;
    };
    // (10, 20) lies two pixels inside the patch's left and top edges, away from colours blended by
    // the demosaicing. The BGR case expects the same gains, as redGain and blueGain follow the
    // colour and not the byte position.
    const Case cases[] = {
        {PixelFormatRGB, 50, 50, 2.0f, 0.5f},
        {PixelFormatRGB, 10, 20, 2.0f, 4.0f},
        {PixelFormatBGR, 10, 20, 2.0f, 4.0f},
    };
    for (const Case& c : cases) {
        const CameraPipelineParameters p = scene.balance(1, 0, c.format, c.x, c.y);
        EXPECT_FLOAT_EQ(p.redGain, c.red) << c.x << "," << c.y << " format " << c.format;
        EXPECT_FLOAT_EQ(p.greenGain, 1.0f);
        EXPECT_FLOAT_EQ(p.blueGain, c.blue) << c.x << "," << c.y << " format " << c.format;
    }
}

TEST(Pipeline, WholeImageAndRegionModes)
{
    WhiteBalanceScene scene;
    const CameraPipelineParameters greyWorld = scene.balance(0, AutoWhiteBalanceGreyWorld);
    // The patch is 36 of 20,000 pixels, so the averages stay close to the field's 50, 100 and 200.
    // The tolerances take up its small pull.
    EXPECT_NEAR(greyWorld.redGain, 2.0f, 0.03f);
    EXPECT_NEAR(greyWorld.blueGain, 0.5f, 0.01f);
    // The region mode runs the adaptive estimator whatever the method says.
    const CameraPipelineParameters adaptive = scene.balance(0, AutoWhiteBalanceAdaptive);
    for (int method : {0, 1, 2}) {
        const CameraPipelineParameters region = scene.balance(2, method);
        EXPECT_EQ(region.redGain, adaptive.redGain) << "method " << method;
        EXPECT_EQ(region.blueGain, adaptive.blueGain) << "method " << method;
    }
}

// A progress object selects the step-by-step stages, and only the matrix and gamma steps are
// active here. The exact sequence of values is checked, so an additional, missing or reordered
// report fails the test.
TEST(Pipeline, ProgressOfTheStagedColourSteps)
{
    std::mt19937 random(8);
    Frame frame(16, 8, random);
    CameraPipelineParameters p;
    CameraPipelineDefaultParameters(p);
    p.saturation = 0.5f;
    p.gamma = 2.0f;
    RecordingProgress progress;
    frame.run(p, &progress);
    std::vector<int> expected;
    // The matrix step reports once per row, in whole percent: 12, 25, 37 and so on up to 100.
    for (int row = 1; row <= 8; ++row)
        expected.push_back(100 * row / 8);
    // The gamma step starts again from the first row and repeats each row's percentage 16 times,
    // once per pixel of the 16-wide frame.
    for (int row = 1; row <= 8; ++row)
        expected.insert(expected.end(), 16, 100 * row / 8);
    EXPECT_EQ(progress.values, expected);
}

} // namespace
