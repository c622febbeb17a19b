#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <Base/CameraDeviceInterface.h>
#include <Controls/SpinBoxSlider.h>

#include "Usb3TestHost.h"

using namespace Usb3Test;
using Calls = std::vector<std::string>;

namespace {

// Operation slots of the legacy logic device that set a camera value.
enum Slot {
    kSetImageSizeSel = 15,
    kSetFrameSpeed = 21,
    kSetExposureTime = 25,
    kSetAe = 27,
    kSetAnalogGain = 29,
    kSetAntiFlicker = 33,
    kOneShotWhiteBalance = 55,
    kSetMirrorHorizontal = 58,
    kSetMirrorVertical = 60,
    kSetMonochrome = 64,
    kSetAwbState = 66,
    kSetWbWindow = 68,
    kSetGamma = 70,
    kSetContrast = 72,
    kSetSaturation = 74,
    kSetColourGains = 76,
    kSetSharpness = 80,
    kSetNoiseReduction = 82,
    kStartVideo = 97,
    kStopVideo = 98,
};

const std::vector<int> kSetSlots{kSetImageSizeSel, kSetFrameSpeed,       kSetExposureTime,   kSetAe,
                                 kSetAnalogGain,   kSetAntiFlicker,      kOneShotWhiteBalance, kSetMirrorHorizontal,
                                 kSetMirrorVertical, kSetMonochrome,     kSetAwbState,       kSetWbWindow,
                                 kSetGamma,        kSetContrast,         kSetSaturation,     kSetColourGains,
                                 kSetSharpness,    kSetNoiseReduction,   kStartVideo,        kStopVideo};

// A legacy camera open in the host, its panel shown, the journal cleared.
class Usb3Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera = plugLegacy(legacyCamera("Dravo-A", 0));
        host.start();
        ASSERT_TRUE(host.open("Vantri-A-0"));
        host.panel()->show();
        camera->clearJournal();
    }

    Calls calls() const { return legacyCalls(*camera, kSetSlots); }

    // Ends the host, which writes the profile file, and reads the current profile's group.
    std::unique_ptr<QSettings> profileAfterRestart()
    {
        host.stop();
        auto file = std::make_unique<QSettings>(profileFilePath("Vantri-A-0"), QSettings::IniFormat);
        file->beginGroup(file->value("Settings/CurrentSettings").toString());
        return file;
    }

    void click(const char* name) { QTest::mouseClick(host.control<QAbstractButton>(name), Qt::LeftButton); }

    Host host;
    std::shared_ptr<outside::usb3::SimulatedLegacyCamera> camera;
};

}  // namespace

// The spin box follows without sending a gain of its own; the camera gets the slider's red
// with the green and blue the spin boxes show.
TEST_F(Usb3Panel, RedSliderSetsTheGainOnce)
{
    host.control<QSlider>("redScrollBar")->setValue(150);
    EXPECT_EQ(calls(), Calls({"76 1 1.5 1 1"}));
    EXPECT_DOUBLE_EQ(host.control<QDoubleSpinBox>("redDoubleSpinBox")->value(), 1.5);
    EXPECT_EQ(profileAfterRestart()->value("RedGain").toInt(), 150);
}

// Exposure is typed in milliseconds and reaches the camera in units of 100 ns.
TEST_F(Usb3Panel, TypedExposureReachesTheCameraInHundredNanoseconds)
{
    auto* exposure = host.control<QDoubleSpinBox>("etDoubleSpinBox");
    EXPECT_FALSE(exposure->isEnabled());
    click("aeChkBox");
    EXPECT_EQ(calls(), Calls({"27 0 126 0"}));
    ASSERT_TRUE(exposure->isEnabled());
    camera->clearJournal();
    exposure->setFocus();
    QTest::keyClick(exposure, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(exposure, "10.5");
    QTest::keyClick(exposure, Qt::Key_Return);
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls().back(), "25 105000");
    EXPECT_EQ(host.control<QSlider>("etScrollBar")->value(), 105000);
    const auto profile = profileAfterRestart();
    EXPECT_EQ(profile->value("ExposureTime").toDouble(), 10.5);
    EXPECT_EQ(profile->value("AeState").toString(), "false");
}

// Switching automatic exposure and white balance enables and disables the manual controls.
TEST_F(Usb3Panel, AutomaticModesEnableTheirControls)
{
    const char* manualExposure[] = {"etDoubleSpinBox", "etScrollBar", "agDoubleSpinBox", "agScrollBar"};
    const char* target[] = {"aeTargetSpinBox", "aeTargetScrollBar"};
    const char* balanceButtons[] = {"oneShotWBBtn", "mwbBtn", "colorDefaultBtn"};
    for (const bool automatic : {false, true}) {
        click("aeChkBox");
        for (const char* name : manualExposure)
            EXPECT_EQ(host.control<QWidget>(name)->isEnabled(), !automatic) << name;
        for (const char* name : target)
            EXPECT_EQ(host.control<QWidget>(name)->isEnabled(), automatic) << name;
        auto* whiteBalance = host.control<QGroupBox>("autoWBGroupBox");
        QTest::mouseClick(whiteBalance, Qt::LeftButton, {}, QPoint(12, 8));
        EXPECT_EQ(whiteBalance->isChecked(), automatic);
        for (const char* name : balanceButtons)
            EXPECT_EQ(host.control<QWidget>(name)->isEnabled(), !automatic) << name;
        EXPECT_TRUE(host.control<QWidget>("defaultBtn")->isEnabled());
    }
    EXPECT_EQ(calls(), Calls({"27 0 126 0", "66 0", "27 1 126 0", "66 1"}));
}

// The white-balance switch reaches the profile by itself, even when no other control moves.
TEST_F(Usb3Panel, WhiteBalanceSwitchIsKeptInTheProfile)
{
    QTest::mouseClick(host.control<QGroupBox>("autoWBGroupBox"), Qt::LeftButton, {}, QPoint(12, 8));
    EXPECT_EQ(calls(), Calls({"66 0"}));
    EXPECT_EQ(profileAfterRestart()->value("isAWB").toString(), "false");
}

TEST_F(Usb3Panel, PreviewResolutionRestartsTheStreamCaptureResolutionDoesNot)
{
    host.control<QComboBox>("captureComboBox")->setCurrentIndex(1);
    EXPECT_EQ(calls(), Calls());
    host.control<QComboBox>("previewComboBox")->setCurrentIndex(1);
    EXPECT_EQ(calls(), Calls({"98", "15 1", "97"}));
    EXPECT_EQ(host.nextFrame(2).size(), QSize(320, 240));
    const auto profile = profileAfterRestart();
    EXPECT_EQ(profile->value("Resolution").toInt(), 1);
    EXPECT_EQ(profile->value("CaptureResolution").toInt(), 1);
}

// Each remaining control: the camera call it makes and the profile value it leaves.
TEST_F(Usb3Panel, EveryOtherControlReachesTheCameraAndTheProfile)
{
    struct Case {
        std::function<void()> move;
        Calls calls;
        const char* key;
        const char* value;
    };
    const auto slider = [this](const char* name, int value) {
        return [this, name, value] { host.control<Controls::SpinBoxSlider>(name)->setValue(value); };
    };
    const auto button = [this](const char* name) { return [this, name] { click(name); }; };
    const Case cases[] = {
        {slider("gammaSlider", 80), {"70 1 80"}, "Gamma", "80"},
        {slider("contrastSlider", 90), {"72 1 90"}, "Contrast", "90"},
        {slider("saturationSlider", 200), {"74 1 200"}, "Saturation", "200"},
        // The legacy camera stops its video around a new frame speed.
        {button("highFSRadioButton"), {"98", "21 1", "97"}, "FrameSpeed", "1"},
        {button("superFSRadioButton"), {"98", "21 2", "97"}, "FrameSpeed", "2"},
        {button("normalFSRadioButton"), {"98", "21 0", "97"}, "FrameSpeed", "0"},
        {button("lf60RadioButton"), {"33 0 1"}, "LightFrquency", "1"},
        {button("vFlipCheckBox"), {"60 1"}, "Vertical", "true"},
        {button("hFlipCheckBox"), {"58 1"}, "Horizontal", "true"},
        {button("monochromeCheckBox"), {"64 1"}, "Monochrome", "true"},
    };
    for (const Case& c : cases) {
        camera->clearJournal();
        c.move();
        EXPECT_EQ(calls(), c.calls) << c.key;
    }
    const auto profile = profileAfterRestart();
    // The last value of each key stands.
    for (const Case& c : cases) {
        if (std::string(c.key) != "FrameSpeed" || std::string(c.value) == "0") {
            EXPECT_EQ(profile->value(c.key).toString().toStdString(), c.value) << c.key;
        }
    }
}

// The stop button shows what a click does next: the stop picture while the camera streams,
// the restart picture once it is stopped, and the stop picture again once it streams again.
TEST_F(Usb3Panel, StopButtonShowsWhatAClickDoesNext)
{
    const QImage stopPicture(QStringLiteral(USB3_PANEL_IMAGES "/StopCamera.png"));
    const QImage restartPicture(QStringLiteral(USB3_PANEL_IMAGES "/RestartCamera.png"));
    ASSERT_FALSE(stopPicture.isNull());
    ASSERT_FALSE(restartPicture.isNull());
    auto* button = host.control<QToolButton>("stopCameraToolButton");
    const auto shown = [button](const QImage& picture) {
        const QIcon::State state = button->isChecked() ? QIcon::On : QIcon::Off;
        const QImage image = button->icon().pixmap(picture.size(), QIcon::Normal, state).toImage();
        // Compared as the icon holds its pixmaps: premultiplied, which rounds soft edges.
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
               picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    EXPECT_TRUE(shown(stopPicture)) << "while streaming";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(calls(), Calls({"98"}));
    EXPECT_TRUE(shown(restartPicture)) << "once stopped";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(shown(stopPicture)) << "streaming again";
    EXPECT_FALSE(host.nextFrame().isNull());
}
