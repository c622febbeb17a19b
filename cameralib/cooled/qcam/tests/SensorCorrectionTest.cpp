// Sensor corrections of the first road seen through the exported capture: the 0x90600 line
// repair and band filter, the thermal-noise filter of single frames, and the 0x40110 row
// trimming, each on a simulated camera whose raw image carries the defect.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "CooledTestSupport.h"

namespace qcam::testing {
namespace {

using Ideal = std::vector<std::uint16_t>;

// Takes one frame, live or single.
bool takeFrame(qCamHandle handle, bool live, Frame& frame)
{
    if (!qCamBeginCapture(handle, live ? 1 : 0)) return false;
    const bool taken = waitForFrame(handle, frame, 30000);
    if (live) qCamStopCapture(handle);
    return taken;
}

struct LineCase {
    const char* label;
    double level;       // the defect row's level, of full scale
    double brightness;  // of the scene
    bool live;
    bool repaired;
};

void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.label;
}

class Type90600Lines : public ::testing::TestWithParam<LineCase> {};

// The sensor reads every second row (the library doubles them) and has lines that read
// far above or below the rows around them: such a line is filled with the mean of its
// neighbours, a faint one is kept. Single frames are also median-filtered in bands, which
// takes a hot column out; live frames keep it.
TEST_P(Type90600Lines, LinesAreFilledAndSingleFramesFiltered)
{
    const LineCase& c = GetParam();
    constexpr int kRow = 300, kHotColumn = 1000;
    PluggedCameras cameras({0x90600});
    outside::cooled::Scene scene;
    scene.brightness = c.brightness;
    cameras.camera(0).setScene(scene);
    cameras.camera(0).setLineDefect(kRow, c.level);
    cameras.camera(0).setHotColumn(kHotColumn);
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    Frame frame;
    ASSERT_TRUE(takeFrame(handle, c.live, frame));
    const std::uint32_t w = cameras.camera(0).geometry().width;
    ASSERT_EQ(frame.width, w);
    ASSERT_EQ(frame.height, 2 * cameras.camera(0).geometry().height) << "rows doubled";
    const Ideal ideal = cameras.camera(0).idealImage();
    const auto sensor = [&](std::uint32_t x, std::uint32_t y) { return int(ideal[std::size_t{y} * w + x]); };
    for (std::uint32_t x = 1; x + 1 < w; x += 7) {
        if (x == kHotColumn || x + 1 == kHotColumn || x == kHotColumn + 1) continue;
        const int filled = (sensor(x, kRow - 1) + sensor(x, kRow + 1)) / 2;
        const int expected = c.repaired ? filled : int(std::lround(c.level * 255));
        // The band filter moves a sample at most to its neighbours' range.
        ASSERT_NEAR(frame.sample8(x, 2 * kRow), expected, c.live ? 0 : std::abs(sensor(x, kRow + 1) - sensor(x, kRow - 1)))
            << "column " << x;
    }
    for (std::uint32_t y : {40u, 900u, 1800u}) {
        const int hot = frame.sample8(kHotColumn, y), beside = frame.sample8(kHotColumn - 1, y);
        if (c.live) EXPECT_EQ(hot, 255) << "row " << y << ": the hot column is kept";
        else EXPECT_LE(std::abs(hot - beside), 2) << "row " << y << ": the hot column is filtered out";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Type90600Lines,
                         ::testing::Values(LineCase{"bright line in a dim scene", 1.0, 1.0, true, true},
                                           LineCase{"dark line in a bright scene", 0.0, 6.0, true, true},
                                           LineCase{"faint line", 0.3, 1.0, true, false},
                                           LineCase{"bright line in a single frame", 1.0, 1.0, false, true}));

struct NoiseCase {
    const char* label;
    std::uint32_t type;
    bool removal;
    bool live;
    bool hotColumnShows;
};

void PrintTo(const NoiseCase& c, std::ostream* out)
{
    *out << c.label;
}

class ThermalNoise : public ::testing::TestWithParam<NoiseCase> {};

// A hot column of the sensor, in the finished frame: thermal-noise removal filters single
// frames (a colour sensor's four mosaic planes each, so no colour leaks into another), and
// leaves live frames and frames without it alone.
TEST_P(ThermalNoise, SingleFramesLoseAHotColumnWhenRemovalIsOn)
{
    const NoiseCase& c = GetParam();
    constexpr int kHotColumn = 501;
    PluggedCameras cameras({c.type});
    cameras.camera(0).setHotColumn(kHotColumn);
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetThermalNoiseRmv(handle, c.removal ? 1 : 0));
    Frame frame;
    ASSERT_TRUE(takeFrame(handle, c.live, frame));
    // The column's place in the finished frame: family 1 at 1360 x 1024 is cropped at 50.
    const std::uint32_t x = kHotColumn - 50;
    const int channels = static_cast<int>(frame.bitsPerPixel / 8);
    int brightest = 0;
    for (std::uint32_t y = 100; y < frame.height; y += 97)
        for (int channel = 0; channel < channels; ++channel) {
            const int excess = frame.sample8(x, y, channel) - std::max(frame.sample8(x - 2, y, channel),
                                                                       frame.sample8(x + 2, y, channel));
            brightest = std::max(brightest, excess);
        }
    if (c.hotColumnShows) EXPECT_GT(brightest, 40) << "the hot column stands out";
    else EXPECT_LT(brightest, 12) << "the hot column is filtered out";
}

INSTANTIATE_TEST_SUITE_P(Cases, ThermalNoise,
                         ::testing::Values(NoiseCase{"colour single frame with removal", 0x10110, true, false, false},
                                           NoiseCase{"colour single frame without", 0x10110, false, false, true},
                                           NoiseCase{"colour live frame with removal", 0x10110, true, true, true},
                                           NoiseCase{"monochrome single frame with removal", 0x10111, true, false, false},
                                           NoiseCase{"monochrome single frame without", 0x10111, false, false, true}));

struct TrimCase {
    const char* label;
    std::uint8_t gain;
    int snap;  // samples above it after the dark correction turn white
};

void PrintTo(const TrimCase& c, std::ostream* out)
{
    *out << c.label;
}

class Type40110Trimming : public ::testing::TestWithParam<TrimCase> {};

// With line-noise removal the sensor sends its whole 1312-sample rows, whose masked ends
// carry the row's dark level; the library takes each row's 1280 visible samples less that
// level, and samples near the top turn white (lower at high gain).
TEST_P(Type40110Trimming, RowsLoseTheirDarkLevelAndNearWhiteSnapsToWhite)
{
    const TrimCase& c = GetParam();
    PluggedCameras cameras({0x40110});
    outside::cooled::Scene bright;
    bright.brightness = 5.0;
    cameras.camera(0).setScene(bright);
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetLineNoiseRmv(handle, 1));
    ASSERT_TRUE(qCamSetGain(handle, c.gain));
    Frame frame;
    ASSERT_TRUE(takeFrame(handle, true, frame));
    ASSERT_EQ(frame.width, 1280u);
    ASSERT_EQ(frame.height, 1024u);
    const std::uint32_t rawWidth = cameras.camera(0).geometry().width;
    ASSERT_EQ(rawWidth, 1312u);
    const Ideal ideal = cameras.camera(0).idealImage();
    // The tone curve that follows keeps the order of levels: white stays the brightest.
    int white = 0;
    for (std::uint32_t y = 0; y < 1024; ++y)
        for (std::uint32_t x = 0; x < 1280; ++x)
            if (ideal[std::size_t{y} * rawWidth + 16 + x] > 250) white = std::max<int>(white, frame.sample8(x, y));
    ASSERT_GT(white, 0) << "the scene has white";
    int snapped = 0, kept = 0;
    for (std::uint32_t y = 512; y < 1024; y += 3)
        for (std::uint32_t x = 0; x < 1280; x += 3) {
            const int level = ideal[std::size_t{y} * rawWidth + 16 + x];
            if (level <= 200 || level > 245) continue;
            if (level > c.snap) {
                ASSERT_EQ(frame.sample8(x, y), white) << "at " << x << "," << y << " level " << level;
                ++snapped;
            } else {
                ASSERT_LT(frame.sample8(x, y), white) << "at " << x << "," << y << " level " << level;
                ++kept;
            }
        }
    EXPECT_GT(snapped + kept, 100) << "levels between 200 and 245 in the scene";
}

INSTANTIATE_TEST_SUITE_P(Cases, Type40110Trimming,
                         ::testing::Values(TrimCase{"gain 80 snaps above 245", 80, 245},
                                           TrimCase{"gain 90 snaps above 200", 90, 200}));

}  // namespace
}  // namespace qcam::testing
