// The analog-gain codes each build sends the sensor, written out for both sides of every
// step of its code table, and the picture the simulated sensor takes at them.

#include "CameraFixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace tqvorere::testing {
namespace {

namespace fw = outside::usb2;

// One gain as a client asks for it and the code the sensor must then hold.
struct GainCode {
    int gain;
    uint16_t code;
};

struct BuildGainCodes {
    const char* build;
    std::vector<GainCode> codes;  // in the order asked
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const BuildGainCodes& c, std::ostream* out)
{
    *out << c.build;
}

class GainCodes : public CameraTest, public ::testing::WithParamInterface<BuildGainCodes> {};

TEST_P(GainCodes, EveryStepBoundaryReachesTheSensorAsItsCode)
{
    const Build& build = buildNamed(GetParam().build);
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    for (const GainCode& c : GetParam().codes) {
        // Gains beyond the top of a table also return 1; the sensor then keeps the highest code,
        // as the last entries of each list show.
        EXPECT_EQ(library.CameraSetAnalogGain(c.gain), 1);
        EXPECT_EQ(camera->analogGainCode(), c.code) << "gain " << c.gain;
    }
    library.CameraUnInit();
}

// At 50 rows the sensor shows the grey card (128) at 64 + the gain it reads (Scene.h), so
// every code below saturation shows in the picture as the gain asked.
TEST_P(GainCodes, TheGreyCardShowsTheGainAsked)
{
    constexpr int kWidth = 640, kHeight = 480;
    constexpr int kMostSnaps = 10;  // frames exposed before the gain changed come first
    const Build& build = buildNamed(GetParam().build);
    auto camera = plug(build, 0);
    fw::Scene scene;
    scene.chartWidth = 0;  // the upper half all grey card
    camera->setScene(scene);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    // With automatic exposure running, the 50 rows set next could change and the expected level
    // would no longer hold.
    library.CameraSetAeState(0);
    ASSERT_EQ(library.CameraSetExposureTime(50), 1);
    std::vector<uint8_t> raw(2 * kWidth * kHeight);
    for (const GainCode& c : GetParam().codes) {
        // A gain of 100 must show as 164. Gain 191 gives 255, the last level a byte can hold, so
        // entries from 192 up are left out.
        const int level = 64 + c.gain;
        if (level > 255) continue;
        ASSERT_EQ(library.CameraSetAnalogGain(c.gain), 1);
        // No pixel can be -1, so at least one frame is taken for each gain.
        int shown = -1;
        for (int snap = 0; snap < kMostSnaps && shown != level; ++snap) {
            ASSERT_EQ(library.CameraSnap(raw.data(), 0), 1);
            // Row 120, column 320, at byte 77120: the middle of the upper half, which the scene
            // keeps grey.
            shown = raw[kHeight / 4 * kWidth + kWidth / 2];
        }
        EXPECT_EQ(shown, level) << "gain " << c.gain;
    }
    library.CameraUnInit();
}

// Four steps of 64 gains. The low byte is 64 plus the place within the step: gain 100 is 36 into
// the second step, 36 + 64 = 0x64, giving 0x1464. From 255 up the code stays 0x1C7F.
const std::vector<GainCode> k14MpCodes = {{0, 0x1040},   {63, 0x107F},  {64, 0x1440},  {100, 0x1464},
                                          {127, 0x147F}, {128, 0x1840}, {191, 0x187F}, {192, 0x1C40},
                                          {255, 0x1C7F}, {256, 0x1C7F}, {300, 0x1C7F}};

// Steps differ between builds. Lumbo has five of 64 gains and stops at 319. Ostivo's are 32, 96
// and 64 gains wide: gain 127 is 95 into the second, 0xA0 + 95 = 0xFF, and it stops at 191. Quesso
// follows Ostivo up to there, then sends 0x2000 plus the gain, so 1022 (0x3FE) becomes 0x23FE, and
// stops at 1023. The closing lambda names each instance after its build, so build names must be
// unique and use only characters GoogleTest allows in test names.
INSTANTIATE_TEST_SUITE_P(
    Builds, GainCodes,
    ::testing::Values(BuildGainCodes{"Ferrio", k14MpCodes},
                      BuildGainCodes{"Lumbo",
                                     {{0, 0x1040},
                                      {63, 0x107F},
                                      {64, 0x1840},
                                      {127, 0x187F},
                                      {128, 0x1C40},
                                      {191, 0x1C7F},
                                      {192, 0x1CC0},
                                      {255, 0x1CFF},
                                      {256, 0x1DC0},
                                      {319, 0x1DFF},
                                      {320, 0x1DFF},
                                      {400, 0x1DFF}}},
                      BuildGainCodes{"Ostivo",
                                     {{0, 0x1020},
                                      {31, 0x103F},
                                      {32, 0x10A0},
                                      {127, 0x10FF},
                                      {128, 0x11C0},
                                      {191, 0x11FF},
                                      {192, 0x11FF},
                                      {300, 0x11FF}}},
                      BuildGainCodes{"Quesso",
                                     {{0, 0x1020},
                                      {31, 0x103F},
                                      {32, 0x10A0},
                                      {127, 0x10FF},
                                      {128, 0x11C0},
                                      {191, 0x11FF},
                                      {192, 0x20C0},
                                      {1022, 0x23FE},
                                      {1023, 0x23FF},
                                      {2000, 0x23FF}}},
                      BuildGainCodes{"Tarvo", k14MpCodes}),
    [](const auto& info) { return std::string(info.param.build); });

}  // namespace
}  // namespace tqvorere::testing
