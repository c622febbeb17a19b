// The library's frames against the simulated camera's chart: every mode, both sample
// widths, both halves of the two-half modes.

#include "Client2010.h"

namespace tqvorere2010::testing {
namespace {

struct ModeCase {
    const char* name;
    int mode;
    int firstSensorRow;  // the sensor row the crop starts with
    int width;           // output size
    int height;
};

const ModeCase kModes[] = {
    {"Mode0", 0, 0, 320, 240},
    {"Mode1", 1, 112, 2560, 1944},
    {"Mode2", 2, 45, 1280, 980},
    {"Mode3", 3, 112, 1280, 960},
    {"OtherMode", 7, 66, 2560, 972},
};

constexpr int kLineWidth = 2560;

struct ChartCase {
    ModeCase mode;
    bool wide;
};

class Chart : public Camera2010Test, public ::testing::WithParamInterface<ChartCase> {};

// A stage-0 frame holds the sensor rows from the crop's first row on, 2560 samples each:
// the 12-bit value's upper eight bits, or with 16-bit data the value times 16, low byte
// first. Rows the sensor did not send are black.
TEST_P(Chart, StageZeroFrameEqualsTheSensorRowsOfTheCrop)
{
    const ChartCase& c = GetParam();
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    plug();
    Client library(TQVORERE_ZATH_PATH);
    const std::size_t bytesPerSample = c.wide ? 2 : 1;
    StageRecorder recorder(bytesPerSample * kLineWidth * c.mode.height,
                           static_cast<std::size_t>(c.mode.width) * c.mode.height * 3);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, c.mode.mode, nullptr, window.handle()), 1);
    if (c.wide) {
        ASSERT_EQ(library.CameraSetDataWide(1), 1);
    }
    int width = 0, height = 0;
    EXPECT_EQ(library.CameraGetImageSize(&width, &height), 1);
    EXPECT_EQ(width, c.mode.width);
    EXPECT_EQ(height, c.mode.height);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRaw, 1));
    const std::vector<std::uint8_t> frame = recorder.frames().front().bytes;
    const std::uint32_t number = c.wide ? (frame[1] | frame[3] << 8) : (frame[0] | frame[1] << 8);
    const outside::usb2::SensorImage sensor = camera->sensorImage(number);
    EXPECT_EQ(library.CameraStop(), 1);
    EXPECT_EQ(library.CameraUnInit(), 1);

    int wrongRows = 0, firstWrong = -1;
    for (int row = 0; row < c.mode.height; ++row) {
        const int sensorRow = c.mode.firstSensorRow + row;
        const std::uint8_t* got = frame.data() + static_cast<std::size_t>(row) * kLineWidth * bytesPerSample;
        bool same = true;
        for (int x = 0; x < kLineWidth && same; ++x) {
            const std::uint16_t value = sensorRow < sensor.rows ? sensor.at(x, sensorRow) : 0;
            same = c.wide ? (got[2 * x] | got[2 * x + 1] << 8) == value << 4 : got[x] == value >> 4;
        }
        if (!same && wrongRows++ == 0) firstWrong = row;
    }
    EXPECT_EQ(wrongRows, 0) << "first wrong row " << firstWrong << " of frame " << number;
}

std::vector<ChartCase> chartCases()
{
    std::vector<ChartCase> cases;
    for (const ModeCase& mode : kModes)
        for (const bool wide : {false, true})
            cases.push_back({mode, wide});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Modes, Chart, ::testing::ValuesIn(chartCases()), [](const auto& info) {
    return std::string(info.param.mode.name) + (info.param.wide ? "SixteenBit" : "EightBit");
});

// The colour patches of the chart (red, green, blue from the left of its middle half)
// come out in their colours, whatever Bayer layout the frame speed gives the sensor.
class ChartColours : public Camera2010Test, public ::testing::WithParamInterface<int> {};

TEST_P(ChartColours, PatchesShowTheirOwnColourAtEveryFrameSpeed)
{
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    writeTeamValue("Sorbat", "setupa", "bAutoWB", 0);
    writeTeamValue("Sorbat", "setupa", "Frame Speed", static_cast<std::uint32_t>(GetParam()));
    plug();
    outside::usb2::Scene scene;
    scene.chartWidth = outside::usb2::kHalfWidthChart;
    camera->setScene(scene);
    Client library(TQVORERE_ZATH_PATH);
    const int width = 1280, height = 980;
    StageRecorder recorder(static_cast<std::size_t>(kLineWidth) * height, static_cast<std::size_t>(width) * height * 3);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 2, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraSetColorEnhancement(0), 1);
    ASSERT_EQ(library.CameraSetGain(64, 64, 64), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
    library.CameraStop();
    library.CameraUnInit();
    std::vector<std::uint8_t> image;
    for (const StageFrame& frame : recorder.frames())
        if (frame.stage == kStageRgb) image = frame.bytes;

    // Patch k spans sensor columns 640 + 213.3 k onwards; output columns are half of those.
    // The camera reads the scene's bottom row out first: the patches are in the lower half.
    const int row = height - 1 - 200;
    for (int patch = 0; patch < 3; ++patch) {
        const int x = (640 + 107 + patch * 213) / 2;
        const std::uint8_t* pixel = image.data() + (static_cast<std::size_t>(row) * width + x) * 3;
        const int bgr[3] = {pixel[0], pixel[1], pixel[2]};
        const int strongest = static_cast<int>(std::max_element(bgr, bgr + 3) - bgr);
        EXPECT_EQ(strongest, 2 - patch) << "patch " << patch << " shows b=" << bgr[0] << " g=" << bgr[1] << " r=" << bgr[2];
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, ChartColours, ::testing::Values(0, 1, 2));

struct FlipCase {
    const char* name;
    const CameraModel* model;
    const char* path;
    int mode;
    bool reversedAtImageStage;
};

class VerticalFlip : public Camera2010Test, public ::testing::WithParamInterface<FlipCase> {};

// With the vertical flip on, the Zath library hands its image stage over in readout order
// and reverses the rows after it; the Ombr library reverses them before, so that its
// client sees the flip in live frames as in stills. The rows are compared past the
// columns that the sensor's per-row stamps reach.
TEST_P(VerticalFlip, ImageStageRowsWithTheFlipOn)
{
    const FlipCase& c = GetParam();
    writeTeamValue(c.model->registryProduct, "setupa", "bAutoExposure", 0);
    writeTeamValue(c.model->registryProduct, "setupa", "bAutoWB", 0);
    plug(*c.model);
    Client library(c.path);
    const ResolutionMode& mode = resolutionMode(*c.model, c.mode);
    const int width = mode.outputWidth, height = mode.outputHeight;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    StageRecorder recorder(0, rowBytes * height);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, c.mode, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
    ASSERT_EQ(library.CameraSetMirror(1, 1), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, recorder.count(kStageRgb) + 2));
    library.CameraStop();
    library.CameraUnInit();
    std::vector<std::vector<std::uint8_t>> images;
    for (const StageFrame& frame : recorder.frames())
        if (frame.stage == kStageRgb) images.push_back(frame.bytes);
    const std::vector<std::uint8_t>& plain = images.front();
    const std::vector<std::uint8_t>& flipped = images.back();

    constexpr std::size_t kFirstColumn = 8;
    int wrongRows = 0, firstWrong = -1;
    for (int row = 0; row < height; ++row) {
        const int source = c.reversedAtImageStage ? height - 1 - row : row;
        const auto got = flipped.begin() + static_cast<std::ptrdiff_t>(row * rowBytes + 3 * kFirstColumn);
        const auto want = plain.begin() + static_cast<std::ptrdiff_t>(source * rowBytes + 3 * kFirstColumn);
        if (!std::equal(got, got + static_cast<std::ptrdiff_t>(rowBytes - 3 * kFirstColumn), want) && wrongRows++ == 0)
            firstWrong = row;
    }
    EXPECT_EQ(wrongRows, 0) << "first row unlike the expected one: " << firstWrong;
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, VerticalFlip,
                         ::testing::Values(FlipCase{"Zath", &kSorbat, TQVORERE_ZATH_PATH, 0, false},
                                           FlipCase{"Ombr", &kOmbrel, TQVORERE_OMBR_PATH, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tqvorere2010::testing
