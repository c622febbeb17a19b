// A scene beyond the sensor's full scale, at the camera's default profile with unit colour
// gains and a fixed exposure: the clipped highlight shows white, live and in a still.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "ClippedHighlight.h"
#include "ProgramModel.h"
#include "Usb3TestHost.h"

using namespace Usb3Test;

namespace {

// Four times the default exposure of 10 ms: the scene's bottom right quadrant (240, 230, 210)
// lies beyond full scale in every channel.
constexpr const char* kLongExposure = "40";
const QRectF kBottomRightQuadrant(0.6, 0.6, 0.3, 0.3);
constexpr int kWhite = 250;
// The camera takes the exposure between two frames, and frames already on their way are
// shown first.
constexpr int kFramesForAChange = 60;

class Usb3ClippedHighlight : public ::testing::TestWithParam<DriverModel> {
protected:
    Host host;
};

TEST_P(Usb3ClippedHighlight, ShowsWhiteLiveAndInAStill)
{
    const PluggedCamera camera = plug(GetParam(), "Dravo-A", 0);
    host.start();
    ASSERT_TRUE(host.open("Vantri-A-0"));
    host.panel()->show();
    ASSERT_TRUE(host.keepSceneColours());
    auto* automatic = host.control<QCheckBox>("aeChkBox");
    QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(8, automatic->height() / 2));
    ASSERT_FALSE(automatic->isChecked());
    auto* exposure = host.control<QDoubleSpinBox>("etDoubleSpinBox");
    exposure->setFocus();
    QTest::keyClick(exposure, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(exposure, kLongExposure);
    QTest::keyClick(exposure, Qt::Key_Return);

    ::testing::AssertionResult live = ::testing::AssertionFailure() << "no frame shown";
    for (int frame = 0; frame < kFramesForAChange && !live; ++frame) {
        const QImage shown = host.nextFrame();
        if (shown.isNull())
            break;
        live = showsClippedWhite(shown, kWhite, kBottomRightQuadrant);
    }
    EXPECT_TRUE(live) << "live";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(host.device()->snapPhoto(path));
    EXPECT_TRUE(showsClippedWhite(QImage(path), kWhite, kBottomRightQuadrant)) << "still";
}

INSTANTIATE_TEST_SUITE_P(Model, Usb3ClippedHighlight, ::testing::Values(kProgramModel), modelName);

}  // namespace
