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

// Every USB type the plug-in names, at its quick profile's capture size: the application's
// default cameras Kelo-A1 (colour, WinUSB, 8 and 16 bits), Kelo-B1 (monochrome, WinUSB) and
// Kelo-C2 (colour, CyUSB, 8 bits only) first; the second road's Sarn cameras snap at their one
// capture size.
INSTANTIATE_TEST_SUITE_P(
    Types, SnapshotSeries,
    ::testing::Values(SeriesCase{"KeloA1Bmp", 0x10110, 10, QSize(1360, 1024)},
                      SeriesCase{"KeloA1Tif16", 0x10110, 20, QSize(1360, 1024)},
                      SeriesCase{"KeloB1Tif16", 0x20100, 20, QSize(340, 256)},
                      SeriesCase{"KeloC2Bmp", 0x40500, 10, QSize(640, 480)},
                      SeriesCase{"Sarn2CBmp", 0x31200, 10, QSize(4000, 3000)},
                      SeriesCase{"KeloA1mBmp", 0x10111, 10, QSize(1360, 1024)},
                      SeriesCase{"KeloA2Bmp", 0x10300, 10, QSize(640, 480)},
                      SeriesCase{"KeloA3Bmp", 0x10500, 10, QSize(640, 480)},
                      SeriesCase{"KeloB2Bmp", 0x20400, 10, QSize(512, 512)},
                      SeriesCase{"KeloB3Bmp", 0x20611, 10, QSize(687, 550)},
                      SeriesCase{"KeloC1Bmp", 0x30100, 10, QSize(640, 480)},
                      SeriesCase{"Sarn1CBmp", 0x30600, 10, QSize(3072, 2048)},
                      SeriesCase{"Sarn1MBmp", 0x30601, 10, QSize(3072, 2048)},
                      SeriesCase{"Sarn3CBmp", 0x32000, 10, QSize(5472, 3648)},
                      SeriesCase{"KeloC2mBmp", 0x40501, 10, QSize(640, 480)}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.label); });

}  // namespace
