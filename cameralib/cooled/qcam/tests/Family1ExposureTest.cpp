// The family-1 exposure commands and the exposure a camera takes from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <utility>

#include <qCam/Family1Exposure.h>

namespace qcam {
namespace {

struct ReadoutCase {
    qCamType type;
    FrameSize size;
    double rowTime[2];  // a row of a short exposure at speed 10 and at the others
    double msStep;      // the exposure one millisecond of the command stands for
};

void PrintTo(const ReadoutCase& c, std::ostream* out)
{
    *out << std::hex << c.type << std::dec << " at " << c.size.width << " x " << c.size.height;
}

class Family1ExposureTest : public ::testing::TestWithParam<ReadoutCase> {};

// Short, long and single exposures at both speeds and depths: the camera exposes what was
// asked, within half a row of the readout or half a millisecond.
TEST_P(Family1ExposureTest, TheCommandsGiveTheExposureAsked)
{
    const ReadoutCase& c = GetParam();
    for (std::uint8_t speed : {std::uint8_t{10}, std::uint8_t{20}})
        for (std::uint8_t depth : {kDepth8, kDepth16})
            for (bool continuous : {true, false})
                for (double asked : {5.0, 30.0, 60.0, 150.0, 600.0, 1500.0}) {
                    const Family1Readout readout{c.type, c.size, speed, depth};
                    const Family1Exposure commands = family1ExposureCommands(readout, asked, continuous);
                    const double tolerance = std::max(c.rowTime[speed == 10 ? 0 : 1], c.msStep) / 2 + 1e-9;
                    EXPECT_NEAR(family1ExposureOf(readout, commands), asked, tolerance)
                        << "speed " << int(speed) << ", depth " << int(depth) << (continuous ? ", live" : ", single")
                        << ": row " << commands.startRow << ", " << commands.milliseconds << " ms";
                }
}

INSTANTIATE_TEST_SUITE_P(Readouts, Family1ExposureTest,
                         ::testing::Values(ReadoutCase{0x10000, {640, 480}, {0.0522, 0.1044}, 1},
                                           ReadoutCase{0x10001, {1024, 768}, {0.0522, 0.1044}, 1},
                                           ReadoutCase{0x10110, {640, 480}, {0.071, 0.129}, 1},
                                           ReadoutCase{0x10110, {1360, 1024}, {0.071, 0.129}, 1},
                                           ReadoutCase{0x10300, {1024, 768}, {0, 0}, 2.05},
                                           ReadoutCase{0x10300, {2048, 1536}, {0, 0}, 1},
                                           ReadoutCase{0x10500, {1280, 960}, {0.12, 0.24}, 1}));

// The commands as the wire carries them for 0x10110 at its full size.
TEST(Family1Exposure, CommandsOfTheFullSize)
{
    const Family1Readout readout{0x10110, {1360, 1024}, 10, kDepth8};
    const auto commands = [&](double t, bool continuous) {
        const Family1Exposure e = family1ExposureCommands(readout, t, continuous);
        return std::make_pair(int(e.startRow), int(e.milliseconds));
    };
    EXPECT_EQ(commands(20.0, true), std::make_pair(771, 0));    // cut(1050 - 19.832 / 0.071 + 0.5)
    EXPECT_EQ(commands(100.0, true), std::make_pair(113, 25));  // cut(100 - 74.527 + 0.5)
    EXPECT_EQ(commands(20.0, false), std::make_pair(0, 20));
    EXPECT_EQ(commands(1500.0, true), std::make_pair(0, 1500));
}

}  // namespace
}  // namespace qcam
