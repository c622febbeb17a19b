// The settings panel on a live camera: a profile shown and sent, controls that move
// together and reach the camera, the ranges that follow the camera type, the refresh of
// what the camera changes by itself, and profiles added, removed, reset and kept.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QIcon>
#include <QImageWriter>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <Base/CameraDeviceInterface.h>
#include <Base/Log.h>

#include "CooledTestHost.h"
#include "ModalAnswer.h"
#include "UserChoice.h"

using namespace CooledTest;

namespace {

constexpr std::uint32_t kType = 0x10110;
const QString kName = QStringLiteral("Kelo-A1-0");

template <typename T>
T libraryParam(qCamHandle handle, int code)
{
    T value{};
    EXPECT_EQ(qCamGetParam(handle, code, &value), 0) << "parameter " << code;
    return value;
}

struct Factors {
    double red = 0, blue = 0;
};

Factors libraryFactors(qCamHandle handle)
{
    Factors factors;
    qCamGetWhiteBalanceParams(handle, &factors.red, &factors.blue);
    return factors;
}

// A host with one camera of the type open under a profile of the quick values and these.
struct OpenCamera {
    OpenCamera(std::uint32_t type, const QVariantMap& values) : camera(plugCamera(type))
    {
        QVariantMap profile = quickProfile(type);
        for (auto value = values.cbegin(); value != values.cend(); ++value) profile.insert(value.key(), value.value());
        writeProfileFile(type, profile);
        names = host.scan();
        if (names.size() == 1 && host.open(names[0])) handle = host.handle();
    }

    std::unique_ptr<outside::cooled::SimulatedUsbCamera> camera;
    Host host;
    QStringList names;
    qCamHandle handle = nullptr;
};

// Clicks a check box on its box, where a user clicks.
void clickBox(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

QSettings savedProfiles(std::uint32_t type)
{
    return QSettings(profileFilePath(type), QSettings::IniFormat);
}

TEST(Panel, ShowsTheProfileAndSendsItToTheCamera)
{
    OpenCamera open(kType, {{"RedGain", 150},       {"BlueGain", 80},     {"Contrast", 20},
                            {"Saturation", 120},    {"ExposureTime", 30}, {"AnalogGain", 10},
                            {"SceneMode", 20},      {"CameraSharpness", 0.5}, {"IsCameraDenoise", true},
                            {"Cooling", true},      {"Temperature", -5.0}});
    ASSERT_NE(open.handle, nullptr);
    Host& host = open.host;
    EXPECT_EQ(host.control<QDoubleSpinBox>("redSpinBox")->text(), "1.50");
    EXPECT_EQ(host.control<QSlider>("redSlider")->value(), 150);
    EXPECT_EQ(host.control<QDoubleSpinBox>("blueSpinBox")->value(), 0.8);
    EXPECT_EQ(host.control<QDoubleSpinBox>("contrastSpinBox")->value(), 0.2);
    EXPECT_EQ(host.control<QDoubleSpinBox>("saturationSpinBox")->value(), 1.2);
    EXPECT_FALSE(host.control<QCheckBox>("aeCheckBox")->isChecked());
    EXPECT_TRUE(host.control<QSlider>("etSlider")->isEnabled());
    EXPECT_FALSE(host.control<QSlider>("aeTargetSlider")->isEnabled());
    EXPECT_EQ(host.control<QSlider>("etSlider")->value(), 300);
    EXPECT_EQ(host.control<QSpinBox>("agSpinBox")->value(), 10);
    EXPECT_EQ(host.control<QComboBox>("sceneComboBox")->currentData().toInt(), 20);
    EXPECT_EQ(host.control<QSlider>("sharpnessSlider")->value(), 5);
    EXPECT_TRUE(host.control<QGroupBox>("cameraDenoiseGroupBox")->isChecked());
    EXPECT_TRUE(host.control<QGroupBox>("coolingGroupBox")->isChecked());
    EXPECT_TRUE(host.control<QGroupBox>("frameSpeedGroupBox")->isHidden()) << "no readout-speed control on this type";
    EXPECT_EQ(host.control<QComboBox>("previewModeComboBox")->count(), 2);
    EXPECT_EQ(host.control<QComboBox>("imageBitsComboBox")->count(), 2);

    // The red and blue gains reach the library as its factors, their reciprocals.
    EXPECT_DOUBLE_EQ(libraryFactors(open.handle).red, 1 / 1.5);
    EXPECT_DOUBLE_EQ(libraryFactors(open.handle).blue, 1 / 0.8);
    EXPECT_DOUBLE_EQ(libraryParam<double>(open.handle, 0xA0), 0.2);
    EXPECT_DOUBLE_EQ(libraryParam<double>(open.handle, 0x90), 1.2);
    EXPECT_EQ(libraryParam<std::uint8_t>(open.handle, 0x30), 0);
    EXPECT_DOUBLE_EQ(libraryParam<double>(open.handle, 0x40), 30.0);
    EXPECT_EQ(libraryParam<std::uint8_t>(open.handle, 0x50), 10);
    EXPECT_EQ(libraryParam<std::uint8_t>(open.handle, 0x10), 20);
    EXPECT_DOUBLE_EQ(libraryParam<double>(open.handle, 0xB0), 0.5);
    EXPECT_EQ(libraryParam<std::uint8_t>(open.handle, 0x70), 1);
}

// Each control moves its partner, reaches the camera, and lands in the profile file.
TEST(Panel, ControlsMoveTheirPartnersReachTheCameraAndAreKept)
{
    OpenCamera open(kType, {});
    ASSERT_NE(open.handle, nullptr);
    Host& host = open.host;
    host.control<QSlider>("redSlider")->setValue(150);
    EXPECT_EQ(host.control<QDoubleSpinBox>("redSpinBox")->text(), "1.50");
    EXPECT_DOUBLE_EQ(libraryFactors(open.handle).red, 1 / 1.5);
    EXPECT_DOUBLE_EQ(libraryFactors(open.handle).blue, 1 / host.control<QDoubleSpinBox>("blueSpinBox")->value());
    host.control<QDoubleSpinBox>("contrastSpinBox")->setValue(-0.3);
    EXPECT_EQ(host.control<QSlider>("contrastSlider")->value(), -30);
    EXPECT_DOUBLE_EQ(libraryParam<double>(open.handle, 0xA0), -0.3);
    host.control<QSlider>("etSlider")->setValue(455);
    EXPECT_DOUBLE_EQ(host.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 45.5);
    EXPECT_DOUBLE_EQ(qCamGetExposure(open.handle), 45.5);
    host.control<QSlider>("agSlider")->setValue(40);
    EXPECT_EQ(host.control<QSpinBox>("agSpinBox")->value(), 40);
    EXPECT_EQ(libraryParam<std::uint8_t>(open.handle, 0x50), 40);
    host.control<QSlider>("sharpnessSlider")->setValue(15);
    EXPECT_DOUBLE_EQ(host.control<QDoubleSpinBox>("sharpnessDoubleSpinBox")->value(), 1.5);
    EXPECT_DOUBLE_EQ(libraryParam<double>(open.handle, 0xB0), 1.5);
    host.control<QSpinBox>("usmThresholdSpinBox")->setValue(12);
    EXPECT_EQ(host.control<QSlider>("usmThresholdHorizontalSlider")->value(), 12);
    host.control<QSlider>("pseudoRedSlider")->setValue(99);  // changes nothing

    host.restart();
    QSettings file = savedProfiles(kType);
    EXPECT_EQ(file.value("Test/RedGain").toInt(), 150);
    EXPECT_EQ(file.value("Test/Contrast").toInt(), -30);
    EXPECT_DOUBLE_EQ(file.value("Test/ExposureTime").toDouble(), 45.5);
    EXPECT_EQ(file.value("Test/AnalogGain").toInt(), 40);
    EXPECT_DOUBLE_EQ(file.value("Test/CameraSharpness").toDouble(), 1.5);
    EXPECT_EQ(file.value("Test/UsmThreshold").toInt(), 12);
}

TEST(Panel, LongExposureWidensTheRangeAndNarrowingClampsOnlyTheControl)
{
    OpenCamera open(kType, {});
    ASSERT_NE(open.handle, nullptr);
    Host& host = open.host;
    auto* exposure = host.control<QDoubleSpinBox>("etDoubleSpinBox");
    EXPECT_EQ(exposure->maximum(), 3000);
    clickBox(host.control<QCheckBox>("longExposureCheckBox"));
    EXPECT_EQ(exposure->maximum(), 600000);
    EXPECT_EQ(host.control<QSlider>("etSlider")->maximum(), 6000000);
    exposure->setValue(5000);
    EXPECT_DOUBLE_EQ(qCamGetExposure(open.handle), 5000);
    clickBox(host.control<QCheckBox>("longExposureCheckBox"));
    EXPECT_EQ(exposure->maximum(), 3000);
    EXPECT_EQ(exposure->value(), 3000);
    EXPECT_DOUBLE_EQ(qCamGetExposure(open.handle), 5000) << "the camera keeps its exposure until the next change";
}

// Automatic exposure: the compensation acts at once, and the refresh shows the exposure
// the library chose.
TEST(Panel, AutomaticExposureCompensatesAndIsShown)
{
    OpenCamera open(kType, {{"AeState", true}});
    ASSERT_NE(open.handle, nullptr);
    Host& host = open.host;
    EXPECT_FALSE(host.control<QSlider>("etSlider")->isEnabled());
    host.control<QSlider>("aeTargetSlider")->setValue(2);
    EXPECT_EQ(host.control<QSpinBox>("aeTargetSpinBox")->value(), 2);
    EXPECT_EQ(libraryParam<std::int32_t>(open.handle, 0x31), 2);
    auto* shown = host.control<QDoubleSpinBox>("etDoubleSpinBox");
    EXPECT_TRUE(host.waitFor([&] { return std::abs(shown->value() - qCamGetExposure(open.handle)) < 0.05 && shown->value() != 20.0; }))
        << shown->value() << " shown, " << qCamGetExposure(open.handle) << " in the library";
}

// The cooler of a camera that has one follows the profile and the group box. This camera
// reads its sensor temperature only while it waits for a long exposure.
TEST(Panel, CoolerStateIsShownWhileCooling)
{
    OpenCamera open(0x20100, {{"Cooling", true}, {"Temperature", -20.0}, {"ExposureTime", 4000.0}});
    ASSERT_NE(open.handle, nullptr);
    Host& host = open.host;
    EXPECT_TRUE(host.waitFor([&] { return open.camera->coolerOn(); }));
    auto* state = host.control<QLineEdit>("currentStateEdit");
    ASSERT_TRUE(host.waitFor([&] { return state->text().toDouble() != 0; }));
    EXPECT_NEAR(state->text().toDouble(), open.camera->sensorTemperature(), 2.0);
    QTest::mouseClick(host.control<QGroupBox>("coolingGroupBox"), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_FALSE(host.control<QGroupBox>("coolingGroupBox")->isChecked());
    EXPECT_TRUE(host.waitFor([&] { return !open.camera->coolerOn(); }));
}

TEST(Panel, AutoWhiteBalanceShowsTheGainsOfTheLibrarysFactors)
{
    OpenCamera open(kType, {{"RedGain", 150}, {"BlueGain", 70}});
    ASSERT_NE(open.handle, nullptr);
    Host& host = open.host;
    auto* blue = host.control<QDoubleSpinBox>("blueSpinBox");
    ASSERT_EQ(blue->value(), 0.7);
    QTest::mouseClick(host.control<QPushButton>("awbBtn"), Qt::LeftButton);
    // The grey scene at this sensor's response needs gains of 1 to show grey.
    ASSERT_TRUE(host.waitFor([&] { return blue->value() > 0.85; })) << blue->value();
    const Factors factors = libraryFactors(open.handle);
    EXPECT_NEAR(blue->value(), 1 / factors.blue, 0.005);
    EXPECT_NEAR(host.control<QDoubleSpinBox>("redSpinBox")->value(), 1 / factors.red, 0.005);
    EXPECT_NEAR(host.control<QDoubleSpinBox>("redSpinBox")->value(), 1.0, 0.1);
    EXPECT_EQ(host.control<QSlider>("blueSlider")->value(), static_cast<int>(1 / factors.blue * 100));
}

// The first tool button shows the picture of what it does next: the stop symbol while the
// camera runs, the restart symbol once a click has stopped it, and the stop symbol again
// after the click that starts it.
TEST(Panel, TheStopButtonShowsTheIconOfWhatItDoes)
{
    OpenCamera open(kType, {});
    ASSERT_NE(open.handle, nullptr);
    auto* stop = open.host.control<QToolButton>("stopCameraToolButton");
    const auto picture = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    const QImage stopSymbol = picture(QIcon(":/cooled/res/img/StopCamera.png"));
    const QImage restartSymbol = picture(QIcon(":/cooled/res/img/RestartCamera.png"));
    ASSERT_FALSE(stopSymbol.isNull() || restartSymbol.isNull()) << "the plug-in's pictures";
    ASSERT_NE(stopSymbol, restartSymbol);
    EXPECT_EQ(picture(stop->icon()), stopSymbol) << "the running camera's button shows the stop symbol";
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(stop->isChecked());
    EXPECT_EQ(picture(stop->icon()), restartSymbol) << "the stopped camera's button shows the restart symbol";
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(stop->isChecked());
    EXPECT_EQ(picture(stop->icon()), stopSymbol) << "the restarted camera's button shows the stop symbol";
}

// A type without 16-bit snapshots shows a stored 16-bit choice as it is, whose snapshots say
// why they write nothing, and offers 8 bits only once the profile holds them; the choices never
// grow when profiles load again; a type with a readout-speed control shows it and restarts at
// the chosen speed.
TEST(Panel, ChoicesFollowTheCameraType)
{
    OpenCamera open(0x40500, {{"ImageBits", 20}, {"16BitsImageType", "tif"}});
    ASSERT_NE(open.handle, nullptr);
    Host& host = open.host;
    auto* bits = host.control<QComboBox>("imageBitsComboBox");
    auto* types = host.control<QComboBox>("imageTypeComboBox");
    EXPECT_EQ(bits->count(), 2);
    EXPECT_EQ(bits->currentData().toInt(), 20);
    EXPECT_EQ(types->findText("bmp"), -1);
    EXPECT_EQ(host.device()->imageType(), "tif");
    auto* profiles = host.control<QComboBox>("configCombo");
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(host.control<QPushButton>("defaultBtn"), Qt::LeftButton);
        profiles->setCurrentIndex(0);
    }
    EXPECT_EQ(bits->count(), 1);
    EXPECT_EQ(bits->currentData().toInt(), 10);
    EXPECT_NE(types->findText("bmp"), -1);
    // Only formats the image writer can produce are offered.
    EXPECT_EQ(types->findText("gif") != -1, QImageWriter::supportedImageFormats().contains("gif"));
    EXPECT_EQ(host.device()->imageType(), "bmp");
    // The default profile shows the camera's full size: frames of it come before the speed
    // changes, so that the speed's restart is what the frames after it show.
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "the camera streams at the default profile's size";

    auto* speeds = host.control<QGroupBox>("frameSpeedGroupBox");
    EXPECT_FALSE(speeds->isHidden());
    EXPECT_TRUE(host.control<QRadioButton>("superFSRadioButton")->isChecked());
    QTest::mouseClick(host.control<QRadioButton>("highFSRadioButton"), Qt::LeftButton);
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "the camera streams again at the new speed";
    host.restart();
    EXPECT_EQ(savedProfiles(0x40500).value("Test/FrameSpeed").toInt(), 20);
}

std::function<void(QWidget*)> typeName(const QString& name)
{
    return [name](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_NE(input, nullptr);
        input->setTextValue(name);
        input->accept();
    };
}

std::function<void(QWidget*)> pressOn(QMessageBox::StandardButton button, QString* text)
{
    return [button, text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        *text = box->text();
        box->button(button)->click();
    };
}

TEST(Profiles, AddRemoveAndReset)
{
    OpenCamera open(kType, {});
    ASSERT_NE(open.handle, nullptr);
    Host& host = open.host;
    auto* profiles = host.control<QComboBox>("configCombo");
    auto* add = host.control<QPushButton>("addBtn");
    auto* remove = host.control<QPushButton>("removeBtn");
    ASSERT_EQ(profiles->count(), 1);
    host.control<QDoubleSpinBox>("etDoubleSpinBox")->setValue(77);

    {
        ModalAnswer answer(typeName("Bright"));
        QTest::mouseClick(add, Qt::LeftButton);
    }
    ASSERT_EQ(profiles->count(), 2);
    EXPECT_EQ(profiles->currentText(), "Bright");
    EXPECT_EQ(host.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 77) << "a copy of the current profile";
    QString said;
    {
        ModalAnswer answer({typeName("Bright"), pressOn(QMessageBox::Ok, &said)});
        QTest::mouseClick(add, Qt::LeftButton);
    }
    EXPECT_EQ(said, "The settings has exist.");
    {
        ModalAnswer answer(typeName("   "));
        QTest::mouseClick(add, Qt::LeftButton);
    }
    EXPECT_EQ(profiles->count(), 2) << "no profile without a name";

    host.control<QDoubleSpinBox>("etDoubleSpinBox")->setValue(88);
    {
        ModalAnswer answer(pressOn(QMessageBox::Yes, &said));
        QTest::mouseClick(remove, Qt::LeftButton);
    }
    EXPECT_EQ(said, "Are you sure to remove current settings?");
    ASSERT_EQ(profiles->count(), 1);
    EXPECT_EQ(profiles->currentText(), "Test");
    EXPECT_EQ(host.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 77);
    EXPECT_DOUBLE_EQ(qCamGetExposure(open.handle), 77) << "the remaining profile was sent";
    {
        ModalAnswer answer(pressOn(QMessageBox::Ok, &said));
        QTest::mouseClick(remove, Qt::LeftButton);
    }
    EXPECT_EQ(said, "There are only one settings, You should keep at least one settings.");
    EXPECT_EQ(profiles->count(), 1);

    QTest::mouseClick(host.control<QPushButton>("defaultBtn"), Qt::LeftButton);
    EXPECT_TRUE(host.control<QCheckBox>("aeCheckBox")->isChecked());
    EXPECT_EQ(host.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 200);
    EXPECT_EQ(libraryParam<std::uint8_t>(open.handle, 0x30), 1);
    EXPECT_EQ(profiles->currentText(), "Test");

    host.restart();
    QSettings file = savedProfiles(kType);
    EXPECT_EQ(file.value("Settings/SettingsList").toStringList(), QStringList{"Test"});
    EXPECT_EQ(file.value("Test/ExposureTime").toDouble(), 200.0);
}

// The first camera's profile store serves a camera without 16-bit snapshots too: that one
// shows the 16-bit choice made on a camera that has them as it is (its snapshots then say why
// they write nothing), and the choice outlives it, also when a control of it collects the
// profile again and after a restart.
TEST(Profiles, ASixteenBitChoiceOutlivesACameraWithoutIt)
{
    constexpr std::uint32_t kDeep = 0x20100, kEightOnly = 0x40500;  // quick sizes under the same key
    auto deepCamera = plugCamera(kDeep);
    auto eightOnlyCamera = plugCamera(kEightOnly);
    writeProfileFile(kDeep, quickProfile(kDeep));
    Host host;
    const QStringList names = host.scan();
    const QString deep = names.filter("Kelo-B1-").value(0), eightOnly = names.filter("Kelo-C2-").value(0);
    ASSERT_FALSE(deep.isEmpty() || eightOnly.isEmpty()) << names.join(", ").toStdString();
    ASSERT_TRUE(host.open(deep));
    auto* bits = host.control<QComboBox>("imageBitsComboBox");
    auto* types = host.control<QComboBox>("imageTypeComboBox");
    ASSERT_TRUE(ovik::testing::chooseFromList(bits, "16 bits"));
    ASSERT_TRUE(ovik::testing::chooseFromList(types, "png"));
    EXPECT_EQ(host.device()->imageType().toStdString(), "png");

    ASSERT_TRUE(host.open(eightOnly));
    EXPECT_EQ(bits->currentData().toInt(), 20);
    EXPECT_EQ(types->currentText().toStdString(), "png");
    host.control<QCheckBox>("verticalFlipCheckBox")->click();
    EXPECT_EQ(host.device()->imageType().toStdString(), "png");

    ASSERT_TRUE(host.open(deep));
    EXPECT_EQ(bits->currentData().toInt(), 20) << "the 16-bit choice was lost to the camera without it";
    EXPECT_EQ(types->currentText().toStdString(), "png");
    EXPECT_EQ(host.device()->imageType().toStdString(), "png");
    host.restart();
    EXPECT_EQ(savedProfiles(kDeep).value("Test/ImageBits").toInt(), 20);
    EXPECT_EQ(savedProfiles(kDeep).value("Test/16BitsImageType").toString().toStdString(), "png");
    EXPECT_TRUE(savedProfiles(kDeep).value("Test/Vertical").toBool()) << "the profile was collected again";
}

// Values a person mistyped: the camera still opens, the controls and the profile hold safe
// values and the log names what was refused.
TEST(Profiles, MalformedValuesGiveSafeValuesAndALogLine)
{
    QStringList lines;
    Base::setLogObserver([&](int, const QString& text) { lines << text; });
    OpenCamera open(kType, {{"ExposureTime", "long"}, {"Resolution", 7}, {"ImageBits", "deep"}});
    Base::setLogObserver(nullptr);
    ASSERT_NE(open.handle, nullptr);
    Host& host = open.host;
    EXPECT_EQ(lines.filter("ExposureTime").size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("ImageBits").size(), 1);
    EXPECT_EQ(host.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 200);
    EXPECT_EQ(host.control<QComboBox>("previewModeComboBox")->currentIndex(), 0) << "a size the type lacks";
    EXPECT_EQ(host.control<QComboBox>("imageBitsComboBox")->currentData().toInt(), 10);
    EXPECT_FALSE(host.nextFrame(1).isNull());
    host.restart();
    EXPECT_EQ(savedProfiles(kType).value("Test/Resolution").toInt(), 0);
}

}  // namespace
