#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <cstring>

#include <Base/CameraDeviceInterface.h>
#include <Base/Log.h>
#include <Controls/SpinBoxSlider.h>

#include "ModalAnswer.h"
#include "Usb3TestHost.h"

using namespace Usb3Test;
using Calls = std::vector<std::string>;

namespace {

const char* const kCamera = "Vantri-A-0";
// Operation slots of the legacy logic device that set a camera value or load its defaults.
const std::vector<int> kSetSlots{15, 21, 25, 27, 29, 33, 58, 60, 64, 66, 70, 72, 74, 76, 80, 82, 95, 97, 98};

using Profile = QVariantMap;

// Profiles written before the host starts; the first is current. They were written by the
// plug-in before, so they carry isFirstOpened false.
void writeProfiles(const std::vector<std::pair<QString, Profile>>& profiles)
{
    const QString path = profileFilePath(kCamera);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings file(path, QSettings::IniFormat);
    QStringList names;
    for (const auto& [name, values] : profiles) {
        names << name;
        file.beginGroup(name);
        file.setValue("isFirstOpened", false);
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            file.setValue(value.key(), value.value());
        file.endGroup();
    }
    file.setValue("Settings/SettingsList", names);
    file.setValue("Settings/CurrentSettings", names.front());
}

// A profile unlike the camera's defaults in every value the camera is sent.
const Profile kLab{{"RedGain", 150}, {"GreenGain", 120}, {"BlueGain", 90}, {"isAWB", false}, {"Gamma", 80},
                   {"Contrast", 90}, {"Saturation", 60}, {"UsmSharpen", true}, {"UsmThreshold", 7},
                   {"isDenoise", true}, {"DenoiseValue", 3}, {"AeState", false}, {"ExposureTime", 12.5},
                   {"AnalogGain", 150}, {"Monochrome", true}, {"Horizontal", true}, {"Vertical", false},
                   {"LightFrquency", 1}, {"FrameSpeed", 2}, {"Resolution", 1}, {"CaptureResolution", 2}};
const Profile kPlain{{"RedGain", 100}, {"GreenGain", 100}, {"BlueGain", 100}, {"Gamma", 100}, {"Contrast", 100},
                     {"Saturation", 128}, {"AeState", true}, {"AeTarget", 100}};

class Usb3Profiles : public ::testing::Test {
protected:
    void open()
    {
        host.start();
        ASSERT_TRUE(host.open(kCamera));
        host.panel()->show();
    }

    Calls calls() const { return legacyCalls(*camera, kSetSlots); }
    QComboBox* profiles() const { return host.control<QComboBox>("configCombo"); }
    QStringList profileNames() const
    {
        QStringList names;
        for (int i = 0; i < profiles()->count(); ++i)
            names << profiles()->itemText(i);
        return names;
    }
    void click(const char* name) { QTest::mouseClick(host.control<QAbstractButton>(name), Qt::LeftButton); }
    bool checked(const char* name) const { return host.control<QAbstractButton>(name)->isChecked(); }

    std::shared_ptr<outside::usb3::SimulatedLegacyCamera> camera = plugLegacy(legacyCamera("Dravo-A", 0));
    Host host;
};

// Answers an input dialog with a name, or cancels it.
ModalAnswer::Answer typeName(const QString& name)
{
    return [name](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_TRUE(input);
        if (name.isNull()) {
            input->reject();
            return;
        }
        input->findChild<QLineEdit*>()->setText(name);
        input->accept();
    };
}

// Keeps a message box's text and answers it with a button.
ModalAnswer::Answer answerMessage(QString& text, QMessageBox::StandardButton button)
{
    return [&text, button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_TRUE(box);
        text = box->text();
        box->button(button)->click();
    };
}

}  // namespace

// Choosing a profile sends every value to the camera in one fixed order, restarts the
// stream at its resolutions and shows the values in the controls.
TEST_F(Usb3Profiles, ChoosingAProfileAppliesItInOrder)
{
    writeProfiles({{"Plain", kPlain}, {"Lab", kLab}, {"Odd", {{"LightFrquency", 2}}}});
    open();
    EXPECT_EQ(profileNames(), QStringList({"Lab", "Odd", "Plain"}));
    EXPECT_EQ(profiles()->currentText(), "Plain");
    camera->clearJournal();
    profiles()->setCurrentIndex(0);
    EXPECT_EQ(calls(), Calls({"76 1 1.5 1.2 0.9", "66 0", "70 1 100", "70 1 80", "72 1 100", "72 1 90",
                              "74 1 128", "74 1 60", "80 1 0", "80 1 7", "82 1 0", "82 1 3", "27 0 100 0",
                              "25 125000", "29 1.5", "64 1", "58 1", "60 0", "33 0 1", "98", "21 2", "97",
                              "98", "15 1", "97"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    EXPECT_DOUBLE_EQ(host.control<QDoubleSpinBox>("redDoubleSpinBox")->value(), 1.5);
    EXPECT_EQ(host.control<QSlider>("blueScrollBar")->value(), 90);
    EXPECT_EQ(host.control<Controls::SpinBoxSlider>("gammaSlider")->value(), 80);
    EXPECT_TRUE(host.control<QGroupBox>("sharpenGroupBox")->isChecked());
    EXPECT_EQ(host.control<Controls::SpinBoxSlider>("sharpnessSlider")->value(), 7);
    EXPECT_EQ(host.control<Controls::SpinBoxSlider>("denoiseSlider")->value(), 3);
    EXPECT_FALSE(checked("aeChkBox"));
    EXPECT_DOUBLE_EQ(host.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 12.5);
    EXPECT_DOUBLE_EQ(host.control<QDoubleSpinBox>("agDoubleSpinBox")->value(), 1.5);
    EXPECT_EQ(host.control<QSlider>("agScrollBar")->value(), 150);
    EXPECT_FALSE(host.control<QGroupBox>("autoWBGroupBox")->isChecked());
    EXPECT_TRUE(host.control<QPushButton>("mwbBtn")->isEnabled());
    EXPECT_TRUE(checked("superFSRadioButton"));
    EXPECT_TRUE(checked("lf60RadioButton"));
    EXPECT_TRUE(checked("hFlipCheckBox") && !checked("vFlipCheckBox") && checked("monochromeCheckBox"));
    EXPECT_EQ(host.control<QComboBox>("previewComboBox")->currentIndex(), 1);
    EXPECT_EQ(host.control<QComboBox>("captureComboBox")->currentIndex(), 2);
    EXPECT_EQ(host.nextFrame(2).size(), QSize(320, 240));

    // A light frequency that is neither 0 nor 1 leaves both buttons as they were; loading
    // twice lists each resolution once.
    profiles()->setCurrentIndex(1);
    EXPECT_TRUE(checked("lf60RadioButton"));
    EXPECT_FALSE(checked("lf50RadioButton"));
    EXPECT_EQ(host.control<QComboBox>("previewComboBox")->count(), 3);
}

// Sharpness and noise reduction: switching on sends the level the slider shows.
TEST_F(Usb3Profiles, SharpnessAndDenoiseSwitchesSendTheirLevels)
{
    writeProfiles({{"Lab", {{"UsmThreshold", 7}, {"DenoiseValue", 4}}}});
    open();
    camera->clearJournal();
    for (const char* group : {"sharpenGroupBox", "denoiseGroupBox"}) {
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(host.control<QGroupBox>(group), Qt::LeftButton, {}, QPoint(12, 8));
    }
    EXPECT_EQ(calls(), Calls({"80 1 0", "80 1 7", "80 0 7", "82 1 0", "82 1 4", "82 0 4"}));
}

// Add, refuse a name that exists, ignore a cancelled name, remove, keep the last one.
TEST_F(Usb3Profiles, AddAndRemoveProfiles)
{
    writeProfiles({{"Plain", kPlain}});
    open();
    {
        ModalAnswer answer(typeName("Lab"));
        click("addBtn");
    }
    EXPECT_EQ(profileNames(), QStringList({"Lab", "Plain"}));
    EXPECT_EQ(profiles()->currentText(), "Lab");

    QString message;
    {
        ModalAnswer answers({typeName("Plain"), answerMessage(message, QMessageBox::Ok)});
        click("addBtn");
    }
    EXPECT_EQ(message, "The settings has exist.");
    {
        ModalAnswer answer(typeName(QString()));
        click("addBtn");
    }
    EXPECT_EQ(profileNames(), QStringList({"Lab", "Plain"}));

    {
        ModalAnswer answer(answerMessage(message, QMessageBox::Yes));
        click("removeBtn");
    }
    EXPECT_EQ(message, "Are you sure to remove current settings?");
    EXPECT_EQ(profileNames(), QStringList{"Plain"});
    {
        ModalAnswer answer(answerMessage(message, QMessageBox::Ok));
        click("removeBtn");
    }
    EXPECT_EQ(message, "There are only one settings, You should keep at least one settings.");
    EXPECT_EQ(profileNames(), QStringList{"Plain"});

    host.stop();
    QSettings file(profileFilePath(kCamera), QSettings::IniFormat);
    EXPECT_EQ(file.value("Settings/SettingsList").toStringList(), QStringList{"Plain"});
    EXPECT_EQ(file.value("Settings/CurrentSettings").toString(), "Plain");
}

// Default returns the camera to its own values and switches the automatic modes on; the
// colour Default restores only the colour values.
TEST_F(Usb3Profiles, DefaultButtons)
{
    writeProfiles({{"Lab", kLab}});
    open();
    host.control<Controls::SpinBoxSlider>("contrastSlider")->setValue(30);
    click("colorDefaultBtn");
    EXPECT_EQ(host.control<QSlider>("redScrollBar")->value(), 100);
    EXPECT_EQ(host.control<Controls::SpinBoxSlider>("gammaSlider")->value(), 100);
    EXPECT_EQ(host.control<Controls::SpinBoxSlider>("contrastSlider")->value(), 100);
    EXPECT_EQ(host.control<Controls::SpinBoxSlider>("saturationSlider")->value(), 100);
    EXPECT_TRUE(checked("hFlipCheckBox") && checked("monochromeCheckBox") && checked("superFSRadioButton"));

    camera->clearJournal();
    click("defaultBtn");
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls().front(), "95 255 36");
    EXPECT_TRUE(checked("aeChkBox"));
    EXPECT_TRUE(host.control<QGroupBox>("autoWBGroupBox")->isChecked());
    EXPECT_FALSE(checked("hFlipCheckBox") || checked("vFlipCheckBox") || checked("monochromeCheckBox"));
    EXPECT_TRUE(checked("lf50RadioButton") && checked("normalFSRadioButton"));
}

// A new store is refreshed from the camera once; its profiles come back after a restart of
// the host and are not refreshed again. Automatic white balance is switched off first: while
// it runs, the panel shows the camera's balance in place of the stored gains.
TEST_F(Usb3Profiles, ProfilesSurviveARestart)
{
    open();
    EXPECT_EQ(profileNames(), QStringList{"Settings-1"});
    EXPECT_TRUE(checked("aeChkBox"));
    EXPECT_EQ(host.control<Controls::SpinBoxSlider>("saturationSlider")->value(), 128);
    ASSERT_TRUE(host.keepSceneColours());
    host.control<QSlider>("redScrollBar")->setValue(150);
    {
        ModalAnswer answer(typeName("Lab"));
        click("addBtn");
    }
    host.control<QSlider>("blueScrollBar")->setValue(80);
    host.stop();

    camera->clearJournal();
    open();
    EXPECT_EQ(profileNames(), QStringList({"Lab", "Settings-1"}));
    EXPECT_EQ(profiles()->currentText(), "Lab");
    EXPECT_EQ(host.control<QSlider>("redScrollBar")->value(), 150);
    EXPECT_EQ(host.control<QSlider>("blueScrollBar")->value(), 80);
    const Calls applied = calls();
    EXPECT_EQ(std::count(applied.begin(), applied.end(), "95 255 36"), 0);
    profiles()->setCurrentIndex(1);
    EXPECT_EQ(host.control<QSlider>("blueScrollBar")->value(), 100);
}

// Values that cannot be read, or lie outside what the panel offers, load as the defaults,
// each with a line in the log; the camera opens and streams.
TEST_F(Usb3Profiles, MalformedProfileLoadsSafeValues)
{
    writeProfiles({{"Broken",
                    {{"RedGain", "lots"}, {"AeTarget", 999}, {"ImageType", "../../x"}, {"isAWB", "maybe"},
                     {"DefaultGamma", "steep"}, {"ExposureTime", "nan"}}}});
    QStringList log;
    Base::setLogObserver([&log](int, const QString& text) { log << text; });
    open();
    Base::setLogObserver({});
    for (const char* key : {"RedGain", "AeTarget", "ImageType", "DefaultGamma", "ExposureTime"})
        EXPECT_TRUE(log.filter(key).size() == 1) << key << " in\n" << log.join('\n').toStdString();
    EXPECT_EQ(host.control<QSlider>("redScrollBar")->value(), 100);
    EXPECT_EQ(host.control<QSlider>("aeTargetScrollBar")->value(), 100);
    EXPECT_EQ(host.device()->imageType(), "bmp");
    EXPECT_FALSE(host.nextFrame(2).isNull());
}
