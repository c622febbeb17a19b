// The exposure commands of families 4 and 5 and of type 0x30100, and the exposure a camera
// takes from them.

#include <gtest/gtest.h>

#include <algorithm>

#include <qCam/Family4Exposure.h>
#include <qCam/Family5Exposure.h>
#include <qCam/Type30100Exposure.h>

namespace qcam {
namespace {

constexpr double kAsked[] = {0.5, 5.0, 30.0, 200.0, 1000.0, 1500.0, 2500.0, 20000.0};

// Short and long exposures at every speed, traffic and binning: the camera exposes what
// was asked, within a row, or within the millisecond of a long part.
TEST(Family4Exposure, TheCommandsGiveTheExposureAsked)
{
    for (qCamType type : {0x40100u, 0x40110u, 0x40300u, 0x40500u, 0x40501u, 0x80500u})
        for (std::uint8_t speed : {10, 20, 30})
            for (std::uint32_t lineLength : {0u, 450u, 1519u})
                for (int binning : {1, 2, 4})
                    for (std::uint32_t width : {640u, 1280u, 2592u})
                        for (double asked : kAsked) {
                            const Family4Readout readout{type, speed, lineLength, width, binning};
                            const Family4Shutter shutter = family4Shutter(readout);
                            if (!shutter.longPart && asked * 1000 > shutter.rowTimeUs * shutter.rowLimit) continue;
                            const Family4Exposure commands = family4ExposureCommands(readout, asked);
                            const double tolerance = std::max(shutter.rowTimeUs / 1000, 1.0);
                            EXPECT_NEAR(family4ExposureOf(readout, commands), asked, tolerance)
                                << std::hex << type << std::dec << ", speed " << int(speed) << ", line "
                                << lineLength << ", binning " << binning << ", width " << width << ": "
                                << commands.rows << " rows, " << commands.longMilliseconds << " ms";
                        }
}

// 0x40500 at its full size, the traffic at 100: rows of 72.8 us, the longest 1092 ms.
TEST(Family4Exposure, CommandsOf40500)
{
    const Family4Readout readout{0x40500, 10, 0, 2592, 1};
    const Family4Shutter shutter = family4Shutter(readout);
    EXPECT_EQ(shutter.shutterRegister, 9);
    EXPECT_DOUBLE_EQ(shutter.rowTimeUs, 2.0 * (1296 + 450 + 1) / 48);
    const Family4Exposure shortOne = family4ExposureCommands(readout, 200.0);
    EXPECT_EQ(shortOne.rows, 2747u);  // cut((200000 + 426 / 48) / 72.79)
    EXPECT_EQ(shortOne.longMilliseconds, 0u);
    const Family4Exposure longOne = family4ExposureCommands(readout, 1500.0);
    EXPECT_EQ(longOne.rows, 15000u);
    EXPECT_EQ(longOne.longMilliseconds, 408u);  // cut(1500 - 1091.7)
}

// Every readout: the camera exposes what was asked, within a fine unit (0.01 ms at most).
TEST(Family5Exposure, TheCommandsGiveTheExposureAsked)
{
    for (qCamType type : {0x50100u, 0x50101u, 0x50300u, 0x50600u, 0x50900u, 0x90600u})
        for (std::uint8_t clock : {12, 24})
            for (std::uint8_t traffic : {0, 60, 100})
                for (int binning : {1, 2, 3, 4})
                    for (double asked : kAsked) {
                        const Family5Readout readout{type, binning, clock, traffic};
                        const Family5Exposure commands = family5ExposureCommands(readout, asked);
                        EXPECT_NEAR(family5ExposureOf(readout, commands), asked, 0.01 + 1e-9)
                            << std::hex << type << std::dec << ", clock " << int(clock) << ", traffic "
                            << int(traffic) << ", binning " << binning << ": line " << commands.startLine << ", "
                            << commands.hundreds << " x 100 ms, " << commands.remainder;
                    }
}

// The coarse and fine counts give the exposure within a millisecond: a fine count that
// would go below 0 stays at 0.
TEST(Type30100Exposure, TheCountsGiveTheExposureAsked)
{
    for (FrameSize size : {FrameSize{1280, 1024}, FrameSize{640, 480}})
        for (double asked = 0.25; asked < 3000; asked += 7.3) {
            const Type30100Exposure counts = type30100ExposureCommands(size, asked);
            EXPECT_NEAR(type30100ExposureOf(size, counts), asked, 1.0)
                << size.width << " x " << size.height << ": coarse " << counts.coarse << ", fine " << counts.fine;
        }
}

}  // namespace
}  // namespace qcam
