// Streaming through the exported functions: every delivered frame against a reference
// computed here from the raw frame the simulated camera sent.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "GigeTestBench.h"
#include "ProcessingReference.h"

using namespace gigetest;

namespace {

struct StreamCase {
    const char* model;
    int mirror;
    int gamma;
    float brightness;
    float contrast;
    int colour;
    const char* phase;  // of the raw frame, for colour frames
};

// The frame the library should deliver for a raw frame of the case.
std::vector<uint8_t> expectedFrame(const StreamCase& c, const std::vector<uint8_t>& raw, int w, int h)
{
    std::vector<uint8_t> frame = applyTable(raw, referenceContrastTable(c.brightness, c.contrast));
    if (c.phase == nullptr)
        return frame;
    if (std::string(c.model) == "JX251DK")
        return referenceDemosaic(referenceMirror(frame, w, h, c.mirror), w, h, c.phase);
    if (c.gamma != 0)
        frame = applyTable(frame, referenceGammaTable());
    return c.colour != 0 ? referenceDemosaic(frame, w, h, c.phase) : referenceGreyToThree(frame, w, h);
}

class StreamedFrames : public ::testing::TestWithParam<StreamCase> {};

}  // namespace

TEST_P(StreamedFrames, EqualTheReference)
{
    const StreamCase& c = GetParam();
    Bench bench(c.model);
    ASSERT_TRUE(openAndInitialise());
    ASSERT_EQ(YR_SetImageMirror(c.mirror, 0), YR_SUCCESS);
    // A window in the middle of the large sensor keeps the frames small.
    if (std::string(c.model) == "JX472DK") {
        ASSERT_EQ(YR_SetROI(976, 732, 640, 480, 0), YR_SUCCESS);
    }
    YR_SetImageGammaStat(c.gamma, 0);
    YR_SetImageColorStat(c.colour, 0);
    YR_SetBrightnessFactor(c.brightness, 0);
    YR_SetContrastFactor(c.contrast, 0);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForSettledFrames(bench.camera()));
    const int w = sink.lastWidth();
    const int h = sink.lastHeight();
    const std::vector<uint8_t> expected = expectedFrame(c, bench.camera().lastRawFrame(), w, h);
    EXPECT_EQ(sink.lastFrame().size(), expected.size());
    EXPECT_TRUE(sink.lastFrame() == expected) << c.model << " mirror " << c.mirror;
    YR_StopCapture(0);
}

INSTANTIATE_TEST_SUITE_P(
    TypesAndSettings, StreamedFrames,
    ::testing::Values(StreamCase{"JX716DW", 0, 0, 0.0F, 0.0F, 0, nullptr},
                      StreamCase{"JX716DW", 3, 1, 0.5F, -0.25F, 0, nullptr},
                      StreamCase{"JX472DK", 0, 0, 0.0F, 0.0F, 1, "RGGB"},
                      StreamCase{"JX472DK", 1, 1, 0.25F, 0.5F, 1, "GBRG"},
                      StreamCase{"JX472DK", 2, 0, -0.25F, 0.0F, 1, "GRBG"},
                      StreamCase{"JX472DK", 3, 1, 0.0F, 0.0F, 1, "BGGR"},
                      StreamCase{"JX472DK", 0, 0, 0.0F, 0.0F, 0, "RGGB"},
                      StreamCase{"JX284DK", 3, 0, 0.0F, 0.0F, 1, "GRBG"},
                      StreamCase{"JX251DK", 2, 0, 0.0F, 0.0F, 1, "RGGB"},
                      StreamCase{"JX251DK", 1, 0, 0.0F, 0.0F, 1, "GBRG"}));

// Data types 1 and 3 are refused, 2 (raw) and any other taken; the frames delivered stay
// the processed ones whatever the type.
TEST(Streaming, DataTypeIsTakenButChangesNoFrame)
{
    const StreamCase grey{"JX716DW", 0, 0, 0.0F, 0.0F, 0, nullptr};
    Bench bench(grey.model);
    ASSERT_TRUE(openAndInitialise());
    const struct {
        int type;
        YR_STATUS status;
    } cases[] = {{1, YR_ERR_FAILED}, {3, YR_ERR_FAILED}, {0, YR_SUCCESS}, {4, YR_SUCCESS}, {-1, YR_SUCCESS},
                 {2, YR_SUCCESS}};
    for (const auto& c : cases)
        EXPECT_EQ(YR_SetImageDataType(0, c.type), c.status) << "type " << c.type;
    EXPECT_EQ(YR_SetImageDataType(YR_MAX_DEVICES, 2), YR_ERR_PARAM);
    ASSERT_EQ(YR_SetImageMirror(grey.mirror, 0), YR_SUCCESS);
    YR_SetImageGammaStat(grey.gamma, 0);
    FrameSink sink(0);

    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);

    ASSERT_TRUE(sink.waitForSettledFrames(bench.camera()));
    const std::vector<uint8_t> expected =
        expectedFrame(grey, bench.camera().lastRawFrame(), sink.lastWidth(), sink.lastHeight());
    EXPECT_TRUE(sink.lastFrame() == expected) << "under the raw data type";
    YR_StopCapture(0);
}

TEST(Streaming, ColourPatchesComeOutInTheirColours)
{
    Bench bench("JX284DK");
    ASSERT_TRUE(openAndInitialise());
    YR_SetImageMirror(0, 0);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForSettledFrames(bench.camera()));
    const std::vector<uint8_t> frame = sink.lastFrame();
    const int w = sink.lastWidth();
    const int h = sink.lastHeight();
    // Frames come upside down: scene row v lies at frame row (1 - v) h. Pixels are blue, green, red.
    const auto pixelAt = [&](double u, double v) {
        const int x = int(u * w);
        const int y = h - 1 - int(v * h);
        return &frame[(size_t(y) * w + x) * 3];
    };
    for (const auto& patch : outside::gige::scenePatches()) {
        const uint8_t* pixel = pixelAt((patch.left + patch.right) / 2, (patch.top + patch.bottom) / 2);
        EXPECT_NEAR(pixel[2], patch.colour.r, 2) << patch.name;
        EXPECT_NEAR(pixel[1], patch.colour.g, 2) << patch.name;
        EXPECT_NEAR(pixel[0], patch.colour.b, 2) << patch.name;
    }
    YR_StopCapture(0);
}

namespace {

double meanLevel(const std::vector<uint8_t>& frame)
{
    double sum = 0;
    for (uint8_t value : frame)
        sum += value;
    return frame.empty() ? 0 : sum / double(frame.size());
}

// The mean level of the frames settled after the exposure became `microseconds`.
double meanAtExposure(Bench& bench, FrameSink& sink, int microseconds)
{
    EXPECT_EQ(YR_SetSnapExpTime(microseconds, 0), YR_SUCCESS);
    EXPECT_TRUE(sink.waitForSettledFrames(bench.camera()));
    return meanLevel(sink.lastFrame());
}

}  // namespace

// The camera gathers light for the time the exposure registers hold: twice the time, twice the
// level (both well below the clipping level), on every form of exposure register.
TEST(Streaming, DoubleTheExposureTimeDoublesTheLevel)
{
    for (const char* model : {"JX716DW", "JX472DK", "JX284DK", "JX251DK"}) {
        SCOPED_TRACE(model);
        Bench bench(model);
        ASSERT_TRUE(openAndInitialise());
        if (std::string(model) == "JX472DK") {
            ASSERT_EQ(YR_SetROI(976, 732, 640, 480, 0), YR_SUCCESS);
        }
        FrameSink sink(0);
        ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
        const double shorter = meanAtExposure(bench, sink, 20000);
        const double longer = meanAtExposure(bench, sink, 40000);
        ASSERT_GT(shorter, 5) << "frame black at 20 ms";
        EXPECT_NEAR(longer / shorter, 2.0, 0.1) << "mean level " << shorter << " at 20 ms, " << longer << " at 40 ms";
        YR_StopCapture(0);
    }
}

// The global gain of the 16-bit-register sensors writes the four colour gains, so the colour
// gains written after it decide the picture: global 1 then colours at unit gain shows the scene.
TEST(Streaming, ColourGainsWrittenAfterTheGlobalGainDecideThePicture)
{
    Bench bench("JX284DK");
    ASSERT_TRUE(openAndInitialise());
    YR_SetImageMirror(0, 0);
    const YR_GainValue gains{1, 32, 32, 32, 32};
    ASSERT_EQ(YR_SetGainValue(&gains, 0), YR_SUCCESS);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForSettledFrames(bench.camera()));
    const std::vector<uint8_t> frame = sink.lastFrame();
    const auto& red = outside::gige::scenePatches().front();
    const int w = sink.lastWidth();
    const int h = sink.lastHeight();
    const uint8_t* pixel = &frame[(size_t(h - 1 - int(0.35 * h)) * w + int(0.275 * w)) * 3];
    EXPECT_NEAR(pixel[2], red.colour.r, 2) << "red";
    EXPECT_NEAR(pixel[1], red.colour.g, 2) << "green";
    YR_StopCapture(0);
}
