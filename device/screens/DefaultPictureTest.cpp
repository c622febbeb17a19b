// Every simulated camera the README names, opened from the host window's camera list at its
// default profile: frames arrive, the picture is neither black nor saturated, and the
// scene's grey patch shows grey.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>

#include "ScreenHost.h"

namespace {

// Where a camera's shown frame has the scene's neutral patch, as fractions of the frame.
struct CameraRow {
    const char* test;
    const char* listedAs;  // the camera list's name, up to the number the list gives it
    double patchX, patchY;
    const char* stillWrong = nullptr;  // why the row is skipped, while it is
};

// USB2: the grey card beside the chart in the upper half of the sensor. USB3: the warm white
// quadrant at the lower right, which the camera's automatic white balance takes for its
// white. GigE: the grey gradient above the patches. Cooled: the grey patch, last of the
// upper half. Stream capture: the white quarter at the lower right, below the moving grey bar.
const CameraRow kCameras[] = {
    {"Ferrio", "Ferrio-", 0.06, 0.25},
    {"Lumbo", "Lumbo-", 0.06, 0.25},
    {"Ostivo", "Ostivo-", 0.06, 0.25},
    {"Quesso", "Quesso-", 0.06, 0.25},
    {"Tarvo", "Tarvo-", 0.06, 0.25},
    {"Zath", "Zath-", 0.06, 0.25},
    {"Ombr", "Ombr-", 0.06, 0.25},
    {"VantriA", "Vantri-A-", 0.75, 0.75},
    {"VantriB", "Vantri-B-", 0.75, 0.75},
    {"GigeJX472DK", "Simulated GigE JX472DK-", 0.5, 0.12},
    {"GigeJX716DW", "Simulated GigE JX716DW-", 0.5, 0.12},
    {"GigeJX284DK", "Simulated GigE JX284DK-", 0.5, 0.12},
    {"CooledKeloA1", "Kelo-A1-", 0.875, 0.25},
    {"CooledKeloB1", "Kelo-B1-", 0.875, 0.25},
    {"CooledKeloC2", "Kelo-C2-", 0.875, 0.25},
    {"CooledSarn2C", "Sarn-2C-", 0.875, 0.25},
    {"StreamOvik", "Ovik Capture Camera_", 0.75, 0.85},
    {"StreamMirol", "Mirol-A_", 0.75, 0.85},
    {"StreamMicroscope", "yr Microscope Camera_", 0.75, 0.85},
};

// Neither black nor saturated: the picture's mean level, of 255.
constexpr double kLowestMeanLevel = 30;
constexpr double kHighestMeanLevel = 225;
// A neutral patch: each channel within this many levels of green, and lit enough for that
// to say something.
constexpr double kGreyTolerance = 6;
constexpr double kLowestPatchLevel = 20;

class DefaultPicture : public ::testing::TestWithParam<CameraRow> {
protected:
    static void SetUpTestSuite() { Screens::plugSimulatedCameras(); }
};

TEST_P(DefaultPicture, ShowsTheSceneWithItsGreyPatchGrey)
{
    const CameraRow& row = GetParam();
    if (row.stillWrong != nullptr)
        GTEST_SKIP() << row.stillWrong;
    Screens::ScreenHost host;
    const QString name = host.cameraStartingWith(QString::fromUtf8(row.listedAs));
    ASSERT_FALSE(name.isEmpty()) << "no camera listed as " << row.listedAs << "*; listed: "
                                 << host.listedCameras().join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(host.openByClicking(name)) << name.toStdString() << " did not open";
    QString failure;
    const QImage frame = host.settledFrame(&failure);
    ASSERT_FALSE(frame.isNull()) << name.toStdString() << ": " << failure.toStdString();

    const Screens::Rgb mean = Screens::meanOf(frame);
    const Screens::Rgb patch = Screens::meanAround(frame, row.patchX, row.patchY);
    std::printf("%s %dx%d: mean %.1f (%.1f %.1f %.1f), grey patch %.1f %.1f %.1f\n", name.toUtf8().constData(),
                frame.width(), frame.height(), mean.level(), mean.red, mean.green, mean.blue, patch.red, patch.green,
                patch.blue);
    EXPECT_GE(mean.level(), kLowestMeanLevel) << "picture nearly black";
    EXPECT_LE(mean.level(), kHighestMeanLevel) << "picture nearly saturated";
    EXPECT_GE(patch.green, kLowestPatchLevel) << "grey patch nearly black";
    EXPECT_NEAR(patch.red, patch.green, kGreyTolerance) << "grey patch not neutral (red)";
    EXPECT_NEAR(patch.blue, patch.green, kGreyTolerance) << "grey patch not neutral (blue)";
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, DefaultPicture, ::testing::ValuesIn(kCameras),
                         [](const ::testing::TestParamInfo<CameraRow>& info) { return std::string(info.param.test); });

}  // namespace
