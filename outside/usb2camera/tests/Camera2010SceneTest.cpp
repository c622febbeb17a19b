// Which end of the scene the 2010 cameras read out first, and the colour filter of their
// rows in readout order.

#include <gtest/gtest.h>

#include <outside/usb2/SimulatedCamera2010.h>

namespace outside::usb2 {
namespace {

struct ReadoutCase {
    const char* name;
    const tqvorere2010::CameraModel* model;
    bool bottomRowFirst;
};

class Readout2010 : public ::testing::TestWithParam<ReadoutCase> {};

// Before a mode update the camera reads out its model's other mode. At frame speed 0 the
// rows from the crop's first on carry G R G R ... (Sorbat) or B G B G ... (Ombr), counted
// in readout order. The scene's top half holds the chart on its grey card, its bottom half
// the ramp, dark at the left edge.
TEST_P(Readout2010, SceneEndReadFirstAndColourFilterInReadoutOrder)
{
    const ReadoutCase& c = GetParam();
    EXPECT_EQ(readsBottomRowFirst(*c.model), c.bottomRowFirst);
    SimulatedCamera2010 camera(*c.model, 0);
    Scene scene;
    scene.chartWidth = kHalfWidthChart;
    camera.setScene(scene);
    const SensorImage image = camera.sensorImage(0);
    const int cropY = c.model->otherMode.cropY;
    ASSERT_EQ(image.rows, c.model->otherMode.rowsSent);
    // An even row of the crop a quarter down and one a quarter up from the bottom.
    const int firstQuarter = cropY + ((image.rows / 4 - cropY) & ~1);
    const int lastQuarter = cropY + ((3 * image.rows / 4 - cropY) & ~1);
    const int chartRow = c.bottomRowFirst ? lastQuarter : firstQuarter;
    const int rampRow = c.bottomRowFirst ? firstQuarter : lastQuarter;
    constexpr int kLeftEdge = 16;  // past the row stamps
    EXPECT_LT(image.at(kLeftEdge, rampRow), 16 * 8) << "the ramp's dark end";
    EXPECT_NEAR(image.at(kLeftEdge, chartRow), 16 * 128, 16) << "the grey card beside the chart";

    // Two neighbouring samples of the red patch (the chart's first sixth), on an even and an
    // odd row of the crop.
    const int redPatch = image.width / 4 + image.width / 24;
    const bool sorbat = c.model == &tqvorere2010::kSorbat;
    const int evenRowRed = sorbat ? (redPatch | 1) : -1;  // GRBG: red at odd columns
    const int oddRowRed = sorbat ? -1 : (redPatch | 1);   // BGGR: red at odd columns of odd rows
    for (const int row : {chartRow, chartRow + 1}) {
        const bool even = ((row - cropY) & 1) == 0;
        const int redColumn = even ? evenRowRed : oddRowRed;
        for (const int x : {redPatch & ~1, redPatch | 1}) {
            const std::uint16_t sample = image.at(x, row);
            if (x == redColumn) {
                EXPECT_NEAR(sample, 16 * 200, 16) << "red site at column " << x << ", row " << row;
            } else {
                EXPECT_NEAR(sample, 16 * 40, 16) << "green or blue site at column " << x << ", row " << row;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothModels, Readout2010,
                         ::testing::Values(ReadoutCase{"Sorbat", &tqvorere2010::kSorbat, true},
                                           ReadoutCase{"Ombr", &tqvorere2010::kOmbrel, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace outside::usb2
