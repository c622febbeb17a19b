// The panel with a camera of the new driver model.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "Usb3TestHost.h"

using namespace Usb3Test;

namespace {

const char* const kCamera = "Vantri-A-0";

}  // namespace

// While automatic exposure runs, the panel follows the camera's exposure and gain. In a
// nearly black scene the target the user types takes the camera's exposure to its longest,
// 1 s, and its analog gain to 2.
TEST(Usb3ExposureRefresh, ControlsFollowTheCameraEveryHalfSecond)
{
    Host host;
    outside::usb3::NewModelCameraConfig config = newModelCamera("Dravo-A", 0);
    for (outside::usb3::Rgb& quadrant : config.scene.quadrants)
        quadrant = {1, 1, 1};
    const auto camera = plugNew(config);
    host.start();
    ASSERT_TRUE(host.open(kCamera));
    host.panel()->show();
    ASSERT_TRUE(host.control<QCheckBox>("aeChkBox")->isChecked());
    auto* target = host.control<QSpinBox>("aeTargetSpinBox");
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(target, "200");
    QTest::keyClick(target, Qt::Key_Return);

    auto* exposure = host.control<QDoubleSpinBox>("etDoubleSpinBox");
    auto* gain = host.control<QDoubleSpinBox>("agDoubleSpinBox");
    QElapsedTimer clock;
    clock.start();
    while ((exposure->value() != 1000.0 || gain->value() != 2.0) && clock.elapsed() < kFrameTimeoutMs)
        QTest::qWait(100);
    EXPECT_EQ(exposure->value(), 1000.0);
    EXPECT_EQ(host.control<QSlider>("etScrollBar")->value(), 10000000);
    EXPECT_DOUBLE_EQ(gain->value(), 2.0);
    EXPECT_EQ(host.control<QSlider>("agScrollBar")->value(), 200);
    host.stop();
    QSettings file(profileFilePath(kCamera), QSettings::IniFormat);
    EXPECT_EQ(file.value("Settings-1/ExposureTime").toDouble(), 1000.0);
    EXPECT_EQ(file.value("Settings-1/AnalogGain").toInt(), 200);
    EXPECT_EQ(file.value("Settings-1/AeTarget").toInt(), 200);
}
