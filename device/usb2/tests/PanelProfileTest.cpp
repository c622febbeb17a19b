/*
 * Drives a simulated USB2 camera through the settings panel and the profile file that a host
 * application uses. The tests plug the camera and write its profile before the host starts, then
 * scan and open it by name; they touch widgets or ask for frames only after that. The first test
 * moves sliders, follows the values into the camera's registers and the file, and finds them again
 * through a second host. The other test starts from a damaged file and judges the result by the
 * frames and by the log lines collected meanwhile.
 */
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QComboBox>
#include <QSettings>
#include <QSpinBox>

#include <algorithm>
#include <mutex>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Base/Log.h>

#include "Usb2TestHost.h"

using namespace Usb2Test;

namespace {

constexpr std::uint16_t kExposureRowsRegister = 0x3012;

// Searches the panel's children by object name and by type. The result is null when the device has
// no panel or when the named child is not a Widget, so callers assert it before use. The panel
// keeps ownership.
template <typename Widget>
Widget* control(Base::CameraDeviceInterface* device, const char* name)
{
    QWidget* panel = device->cameraSettingsWidget();
    return panel ? panel->findChild<Widget*>(QString::fromLatin1(name)) : nullptr;
}

QString cameraName(const ModelUnderTest& model, int index)
{
    return YrBaseDeviceTypeName(QString::fromLatin1(model.typeWord)) + QStringLiteral("-%1").arg(index);
}

// Address and value must match in the same write. The trace holds the writes since it was last
// cleared, so a value that was overwritten later still counts.
bool traceHasWrite(const outside::usb2::SimulatedCamera& camera, std::uint16_t address, std::uint16_t value)
{
    const auto trace = camera.registerTrace();
    return std::find(trace.begin(), trace.end(), outside::usb2::RegisterWrite{address, value}) != trace.end();
}

// Moving the exposure slider and the analog-gain slider of the panel reaches the sensor at
// once, lands in the current profile and is back in the panel after the host restarts.
TEST(PanelProfile, ControlsReachTheCameraAndSurviveARestart)
{
    const ModelUnderTest& model = Usb2Test::model("FerrioDevice");
    // The camera lives outside the inner block, so both hosts open the same one.
    auto camera = plugCamera(model, 0);
    writeProfileFile(model, false, neutralProfile(model, false));
    {
        Host host(false);
        host.start();
        Base::CameraDeviceInterface* device = host.device(model);
        ASSERT_NE(device, nullptr);
        device->scanDevice();
        ASSERT_TRUE(host.open(model, cameraName(model, 0)));
        ASSERT_FALSE(host.nextFrame().isNull());
        // Drops the writes made while opening, so a 321 found below was written after this point.
        camera->clearRegisterTrace();

        auto* exposure = control<QAbstractSlider>(device, "etScrollBar");
        auto* gain = control<QAbstractSlider>(device, "agScrollBar");
        ASSERT_NE(exposure, nullptr);
        ASSERT_NE(gain, nullptr);
        exposure->setValue(321);
        gain->setValue(40);
        EXPECT_TRUE(traceHasWrite(*camera, kExposureRowsRegister, 321)) << "exposure did not reach the sensor";
        // The trace shows that 321 was written at some time; this shows that no later write
        // replaced it.
        EXPECT_EQ(camera->registerValue(kExposureRowsRegister), 321);
        // The slider value is offset by 0x1040, which is 4160, so 40 has to arrive as 4200.
        EXPECT_EQ(camera->analogGainCode(), 40 + 0x1040) << "gain did not reach the camera";
        host.stop();
    }
    // The first host is stopped and destroyed by now, so these checks read what a closed
    // application leaves on disk.
    QSettings file(profileFilePath(model, false), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Test/AnalogGain")).toInt(), 40);
    EXPECT_EQ(file.value(QStringLiteral("Settings/CurrentSettings")).toString(), QStringLiteral("Test"));

    Host host(false);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    device->scanDevice();
    ASSERT_TRUE(host.open(model, cameraName(model, 0)));
    auto* gainBox = control<QSpinBox>(device, "agSpinBox");
    ASSERT_NE(gainBox, nullptr);
    EXPECT_EQ(gainBox->value(), 40);
    EXPECT_EQ(camera->analogGainCode(), 40 + 0x1040) << "the restored profile was not applied";
}

// Collects log lines for as long as it lives. The observer holds a pointer to this object, so the
// destructor must unhook it before the members go. The mutex lets lines arrive from other threads
// while a test reads them.
class LogCapture {
public:
    LogCapture()
    {
        Base::setLogObserver([this](int, const QString& text) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.append(text);
        });
    }
    ~LogCapture() { Base::setLogObserver({}); }
    QStringList captured() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

private:
    mutable std::mutex mutex;
    QStringList lines;
};

// A hand-edited profile file with values out of range or not numbers at all: the host
// opens the camera at a listed resolution and streams, and the store says what it mended.
TEST(PanelProfile, MalformedProfileLoadsWithSafeValues)
{
    const ModelUnderTest& model = Usb2Test::model("QuessoDevice");
    auto camera = plugCamera(model, 0);
    writeProfileFile(model, true, {
        {QStringLiteral("Resolution"), 99},
        {QStringLiteral("CaptureResolution"), -7},
        {QStringLiteral("AnalogGain"), QStringLiteral("banana")},
        {QStringLiteral("UsmSharpen"), true},
        {QStringLiteral("UsmRadius"), -1e9},
        {QStringLiteral("B2RGBMode"), 42},
        {QStringLiteral("DenoiseMethod"), 17},
        {QStringLiteral("AeTarget"), 100000},
    });
    // Stands before the host so that lines logged from the start on are caught; being declared
    // first, it is also destroyed after the host.
    LogCapture log;
    Host host(true);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    device->scanDevice();
    ASSERT_TRUE(host.open(model, cameraName(model, 0)));
    const QImage frame = host.nextFrame(2);
    ASSERT_FALSE(frame.isNull()) << "no frames with the mended profile";
    EXPECT_TRUE(model.firmware->fullWidth >= frame.width() && frame.width() > 0);
    const QStringList lines = log.captured();
    // One line is enough: it must name Settings.ini exactly or contain "profile" in upper or lower
    // case.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QStringLiteral("Settings.ini")) || line.contains(QStringLiteral("profile"), Qt::CaseInsensitive);
    })) << "no log line about the mended profile values: " << lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
