// Automatic exposure switched off in the panel: the manual exposure controls start from the
// exposure the camera's automatic exposure left, even when the panel's periodic refresh has
// not shown it yet, and the profile keeps that exposure.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include "Usb3TestHost.h"

using namespace Usb3Test;

namespace {

constexpr std::uint64_t kSettledExposure = 250000;  // 25 ms in the library's 100 ns units

TEST(Usb3AutoExposureOff, ManualExposureStartsFromTheCamerasExposure)
{
    const auto camera = plugLegacy(legacyCamera("Dravo-A", 0));
    Host host;
    host.start();
    ASSERT_TRUE(host.open("Vantri-A-0"));
    host.panel()->show();
    auto* automatic = host.control<QCheckBox>("aeChkBox");
    ASSERT_TRUE(automatic->isChecked());
    auto* slider = host.control<QSlider>("etScrollBar");
    ASSERT_NE(slider->value(), static_cast<int>(kSettledExposure));

    // The camera's automatic exposure moves; the user switches it off before the panel has
    // had a chance to refresh (no event is handled in between).
    camera->settleAutoExposure(kSettledExposure);
    QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(8, automatic->height() / 2));
    ASSERT_FALSE(automatic->isChecked());

    EXPECT_EQ(slider->value(), static_cast<int>(kSettledExposure));
    EXPECT_DOUBLE_EQ(host.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 25.0);
    host.stop();
    QSettings file(profileFilePath("Vantri-A-0"), QSettings::IniFormat);
    file.beginGroup(file.value("Settings/CurrentSettings").toString());
    EXPECT_EQ(file.value("ExposureTime").toDouble(), 25.0);
    EXPECT_EQ(file.value("AeState").toString(), "false");
}

}  // namespace
