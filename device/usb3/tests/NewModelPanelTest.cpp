// The panel with a camera of the new driver model.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <cstring>

#include "Usb3TestHost.h"

using namespace Usb3Test;

namespace {

const char* const kCamera = "Vantri-A-0";

}  // namespace

// While automatic exposure runs, the panel follows the camera's exposure and gain.
TEST(Usb3ExposureRefresh, ControlsFollowTheCameraEveryHalfSecond)
{
    Host host;
    const auto camera = plugNew(newModelCamera("Dravo-A", 0));
    host.start();
    ASSERT_TRUE(host.open(kCamera));
    auto* exposure = host.control<QDoubleSpinBox>("etDoubleSpinBox");
    ASSERT_TRUE(host.control<QCheckBox>("aeChkBox")->isChecked());
    // The camera's automatic exposure settles at 25 ms (microseconds at 40 of the exposure
    // record 0x200) and analog gain 2.5 (at 20 of record 0x201).
    std::vector<uint8_t> record = camera->record(0x200);
    const double microseconds = 25000.0;
    std::memcpy(record.data() + 40, &microseconds, sizeof microseconds);
    camera->setRecord(0x200, record);
    record = camera->record(0x201);
    const float gain = 2.5F;
    std::memcpy(record.data() + 20, &gain, sizeof gain);
    camera->setRecord(0x201, record);
    QElapsedTimer clock;
    clock.start();
    while (exposure->value() != 25.0 && clock.elapsed() < kFrameTimeoutMs)
        QTest::qWait(100);
    EXPECT_EQ(exposure->value(), 25.0);
    EXPECT_EQ(host.control<QSlider>("etScrollBar")->value(), 250000);
    EXPECT_DOUBLE_EQ(host.control<QDoubleSpinBox>("agDoubleSpinBox")->value(), 2.5);
    EXPECT_EQ(host.control<QSlider>("agScrollBar")->value(), 250);
    host.stop();
    QSettings file(profileFilePath(kCamera), QSettings::IniFormat);
    EXPECT_EQ(file.value("Settings-1/ExposureTime").toDouble(), 25.0);
    EXPECT_EQ(file.value("Settings-1/AnalogGain").toInt(), 250);
}
