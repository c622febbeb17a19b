// Snapshots taken one after another with the host's Snap command from each kind of cooled
// camera on the simulated USB bus.

#include <gtest/gtest.h>

#include "SnapshotSeries.h"

using namespace CooledTest;

namespace {

class SnapshotSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(SnapshotSeries, EverySnapshotShowsTheSceneShownLive)
{
    const SeriesCase& c = GetParam();
    auto camera = plugCamera(c.type);
    // The application's simulated cameras see the scene at its own brightness.
    camera->setScene(outside::cooled::Scene{});
    writeSeriesProfile(c);
    Host host;
    const QStringList names = host.scan();
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(host.open(names[0]));
    expectSnapshotSeries(host, c);
}

// Every USB type the plug-in names: the application's default cameras Kelo-A1 (colour,
// WinUSB, 8 and 16 bits), Kelo-B1 (monochrome, WinUSB) and Kelo-C2 (colour, CyUSB, 8 bits
// only) first. Each snaps once at its default capture size and then, where it has a smaller
// one, at that size, a few times press after press; Kelo-A1 ten times, which shows a
// family-1 exposure that runs away under automatic exposure. The second road's Sarn cameras
// snap at their one capture size, each snapshot averaged over the frames of 0.8 s, three
// times: their frames are the largest.
INSTANTIATE_TEST_SUITE_P(
    Types, SnapshotSeries,
    ::testing::Values(SeriesCase{"KeloA1Bmp", 0x10110, 10, 10, QSize(1360, 1024), QSize(1360, 1024), 0},
                      SeriesCase{"KeloA1Tif16", 0x10110, 20, 3, QSize(1360, 1024), QSize(1360, 1024), 0},
                      SeriesCase{"KeloB1Tif16", 0x20100, 20, 5, QSize(1360, 1024), QSize(340, 256), 0},
                      SeriesCase{"KeloC2Bmp", 0x40500, 10, 5, QSize(2560, 1920), QSize(640, 480), 0},
                      SeriesCase{"KeloA1mBmp", 0x10111, 10, 5, QSize(1360, 1024), QSize(1360, 1024), 0},
                      SeriesCase{"KeloA2Bmp", 0x10300, 10, 5, QSize(2048, 1536), QSize(640, 480), 0},
                      SeriesCase{"KeloA3Bmp", 0x10500, 10, 5, QSize(2560, 1920), QSize(640, 480), 0},
                      SeriesCase{"KeloB2Bmp", 0x20400, 10, 5, QSize(2048, 2048), QSize(512, 512), 0},
                      SeriesCase{"KeloB3Bmp", 0x20611, 10, 5, QSize(2750, 2200), QSize(687, 550), 0},
                      SeriesCase{"KeloC1Bmp", 0x30100, 10, 5, QSize(1280, 1024), QSize(640, 480), 0},
                      SeriesCase{"KeloC2mBmp", 0x40501, 10, 5, QSize(2560, 1920), QSize(640, 480), 0},
                      SeriesCase{"Sarn1CBmp", 0x30600, 10, 3, QSize(3072, 2048), QSize(3072, 2048), 0},
                      SeriesCase{"Sarn1MBmp", 0x30601, 10, 3, QSize(3072, 2048), QSize(3072, 2048), 0},
                      SeriesCase{"Sarn2CBmp", 0x31200, 10, 3, QSize(4000, 3000), QSize(4000, 3000), 0},
                      SeriesCase{"Sarn3CBmp", 0x32000, 10, 3, QSize(5472, 3648), QSize(5472, 3648), 0}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.label); });

}  // namespace
