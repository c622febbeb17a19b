// The Zath and Ombr plug-ins, on the 2010 form of the camera-library interface, against
// recording libraries of that form: what their panels show, hide and disable, which calls
// each control makes, the frames of both callback stages and the snapshot sequences.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>
#include <functional>

#include <Controls/SpinBoxSlider.h>
#include <zel/finishing.h>

#include "FakeCameraLibrary.h"
#include "LoadedDevice.h"
#include "UserChoice.h"

namespace {

using Calls = std::vector<std::string>;
using ovik::testing::chooseFromList;
using ovik::testing::pressButton;

QStringList itemTexts(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// A test hook of the recording library the plug-in has loaded.
template <typename Function>
Function fakeHook(const char* plugin, const char* name)
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/%1SDK.dll").arg(plugin);
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

void setLibraryDataWide(const char* plugin, int wide)
{
    if (auto set = fakeHook<void (*)(int)>(plugin, "fakeCameraSetDataWide"))
        set(wide);
}

// Hands the device a frame through the callback it gave the library, as the library's
// thread would, and returns what the device showed (null when it showed nothing).
QImage deliver(LoadedDevice& loaded, const char* plugin, std::vector<unsigned char>& frame, int stage)
{
    QSignalSpy shown(loaded.device(), qOverload<const QImage&>(&Base::CameraDeviceInterface::updateFrame));
    auto deliverFrame = fakeHook<int (*)(unsigned char*, int)>(plugin, "fakeCameraDeliver");
    if (!deliverFrame || deliverFrame(frame.data(), stage) != 1 || shown.isEmpty())
        return {};
    return shown.last().at(0).value<QImage>();
}

void writeProfile(QSettings& file, const std::vector<std::pair<const char*, QVariant>>& values)
{
    file.setValue("Settings/SettingsList", QStringList({"Lab"}));
    file.setValue("Settings/CurrentSettings", "Lab");
    for (const auto& [key, value] : values)
        file.setValue(QString("Lab/%1").arg(key), value);
}

TEST(Panel2010Construction, ResolutionListsAndNoCalls)
{
    struct Case {
        const char* plugin;
        QStringList resolutions;
        bool captureShown;
    };
    const Case cases[] = {
        {"ZathDevice", {"320 * 240", "2560 * 1944", "1280 * 980"}, true},
        {"OmbrDevice", {"1360 * 1024"}, false},
    };
    for (const Case& c : cases) {
        for (const bool kit : {false, true}) {
            SCOPED_TRACE(std::string(c.plugin) + (kit ? " with the kit" : " without the kit"));
            LoadedDevice loaded(c.plugin, kit);
            EXPECT_EQ(loaded.takeCalls(), Calls{}) << "construction calls no camera function";
            EXPECT_EQ(itemTexts(loaded.control<QComboBox>("previewComboBox")), c.resolutions);
            EXPECT_EQ(itemTexts(loaded.control<QComboBox>("captureComboBox")), c.resolutions);
            EXPECT_EQ(loaded.control<QComboBox>("captureComboBox")->isHidden(), !c.captureShown);
            EXPECT_EQ(loaded.control<QGroupBox>("groupBox_5")->isHidden(), !c.captureShown);
            EXPECT_EQ(loaded.control<QComboBox>("demosaicMethodComboBox")->itemText(0), kit ? "NEAREST" : "LINE");
            EXPECT_EQ(loaded.device()->scanDevice(), QStringList{loaded.device()->deviceType() + "-0"})
                << "one camera, without asking the library";
            EXPECT_EQ(loaded.takeCalls(), Calls{});
        }
    }
}

// Opening shows the profile, applies it without light frequency or demosaicing, and
// sends the auto-exposure state once more when the stream runs: the library takes it
// only then, and in kit mode its own auto exposure must stay off.
TEST(Panel2010Profile, OpeningAppliesTheProfileInOrder)
{
    struct Case {
        const char* plugin;
        bool kit;
        Calls expected;
    };
    // 25.95 ms at 120 us a row: 216 rows.
    const Case cases[] = {
        {"ZathDevice", false,
         {"CameraInit(2)", "CameraSetFrameSpeed(2)", "CameraSetGain(112,64,76)", "CameraSetGamma(100)",
          "CameraSetContrast(50)", "CameraSetColorEnhancement(0)", "CameraSetSaturation(65)",
          "CameraSetAeState(1)", "CameraSetAeTarget(100)", "CameraSetExposureTime(216)",
          "CameraSetAnalogGain(400)", "CameraSetMonochrome(0)", "CameraSetMirror(0,0)", "CameraSetMirror(1,0)",
          "CameraSetVideoMessage(1)", "CameraPlay()", "CameraSetAeState(1)"}},
        {"ZathDevice", true,
         {"CameraInit(2)", "CameraSetFrameSpeed(2)", "CameraSetAeState(0)", "CameraSetExposureTime(216)",
          "CameraSetAnalogGain(400)", "CameraSetMonochrome(0)", "CameraSetMirror(0,0)", "CameraSetMirror(1,0)",
          "CameraSetVideoMessage(1)", "CameraPlay()", "CameraSetAeState(0)"}},
        {"OmbrDevice", false,
         {"CameraInit(0)", "CameraSetFrameSpeed(3)", "CameraSetGain(63,64,112)", "CameraSetGamma(100)",
          "CameraSetContrast(50)", "CameraSetColorEnhancement(0)", "CameraSetSaturation(65)",
          "CameraSetAeState(1)", "CameraSetAeTarget(100)", "CameraSetExposureTime(216)",
          "CameraSetAnalogGain(400)", "CameraSetMonochrome(0)", "CameraSetMirror(0,0)", "CameraSetMirror(1,0)",
          "CameraPlay()", "CameraSetAeState(1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + (c.kit ? " with the kit" : " without the kit"));
        LoadedDevice loaded(c.plugin, c.kit);
        ASSERT_FALSE(loaded.openCamera().isEmpty());
        EXPECT_EQ(loaded.takeCalls(), c.expected);

        const bool zath = QLatin1String(c.plugin) == QLatin1String("ZathDevice");
        for (const char* button : {"lf50RadioButton", "lf60RadioButton"}) {
            EXPECT_FALSE(loaded.control<QRadioButton>(button)->isEnabled()) << button;
            EXPECT_FALSE(loaded.control<QRadioButton>(button)->isChecked()) << button;
        }
        EXPECT_EQ(loaded.control<QGroupBox>("demosaicMethodGroupBox")->isHidden(), !c.kit);
        EXPECT_EQ(loaded.control<QCheckBox>("hFlipCheckBox")->isHidden(), !zath);
        EXPECT_EQ(loaded.control<QCheckBox>("vFlipCheckBox")->isHidden(), !zath);
        EXPECT_EQ(loaded.control<QRadioButton>("superFSRadioButton")->isEnabled(), zath);
        EXPECT_TRUE(loaded.control<QRadioButton>(zath ? "superFSRadioButton" : "normalFSRadioButton")->isChecked());
        // The Ombr library cannot tell its longest exposure; 1050 rows are assumed.
        EXPECT_EQ(loaded.control<QSlider>("etScrollBar")->maximum(), zath ? kFake2010MaxExposureRows : 1050);
        EXPECT_EQ(loaded.control<QSlider>("etScrollBar")->value(), 216);
        const int width = zath ? 1280 : 1360;
        EXPECT_EQ(loaded.control<Controls::SpinBoxSlider>("wSpinBoxSlider")->maximum(), width);
    }
}

// The Zath panel's controls reach the library's setters in order; the values the 2010
// interface has no setter for stay in the profile as they were, and the data width comes
// from the library.
TEST(Panel2010Profile, ZathControlsCallTheirSettersAndKeepWhatTheLibraryLacks)
{
    LoadedDevice loaded("ZathDevice", false, [](QSettings& file) {
        writeProfile(file, {{"LightFrquency", 1}, {"B2RGBMode", 7}, {"FrameSpeed", 1}, {"DataWide", 0}});
    });
    setLibraryDataWide("ZathDevice", 1);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    loaded.takeCalls();

    struct Step {
        const char* what;
        std::function<void()> act;
        Calls expected;
    };
    const Step steps[] = {
        {"red slider", [&] { loaded.control<QSlider>("redScrollBar")->setValue(150); }, {"CameraSetGain(150,64,76)"}},
        {"exposure rows", [&] { loaded.control<QSlider>("etScrollBar")->setValue(300); }, {"CameraSetExposureTime(300)"}},
        {"H flip", [&] { pressButton(loaded.control<QCheckBox>("hFlipCheckBox")); }, {"CameraSetMirror(0,1)"}},
        {"normal speed", [&] { pressButton(loaded.control<QRadioButton>("normalFSRadioButton")); }, {"CameraSetFrameSpeed(0)"}},
        {"light frequency, disabled",
         [&] {
             for (const char* button : {"lf50RadioButton", "lf60RadioButton"})
                 QTest::mouseClick(loaded.control<QRadioButton>(button), Qt::LeftButton);
         },
         {}},
        {"auto exposure off", [&] { pressButton(loaded.control<QCheckBox>("aeChkBox")); }, {"CameraSetAeState(0)"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(loaded.takeCalls(), step.expected);
    }
    EXPECT_DOUBLE_EQ(loaded.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 36.0) << "300 rows of 120 us";

    const auto profiles = loaded.closeAndReadProfiles();
    profiles->beginGroup("Lab");
    const std::pair<const char*, QVariant> stored[] = {
        {"RedGain", 150},      {"ExposureTime", 36},    {"Horizontal", true}, {"FrameSpeed", 0},
        {"AeState", false},    {"LightFrquency", 1},    {"B2RGBMode", 7},     {"DataWide", 1}};
    for (const auto& [key, value] : stored)
        EXPECT_EQ(profiles->value(key).toString(), value.toString()) << key;
}

// At high bit depth the 2010 library refuses super speed: the panel keeps the speed in
// force checked and stored instead of showing and storing the refused one.
TEST(Panel2010Profile, RefusedSuperSpeedIsNotShownOrStored)
{
    LoadedDevice loaded("ZathDevice", false, [](QSettings& file) { writeProfile(file, {{"FrameSpeed", 1}}); });
    setLibraryDataWide("ZathDevice", 1);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    loaded.takeCalls();
    pressButton(loaded.control<QRadioButton>("superFSRadioButton"));
    EXPECT_EQ(loaded.takeCalls(), Calls{"CameraSetFrameSpeed(2)"});
    EXPECT_TRUE(loaded.control<QRadioButton>("highFSRadioButton")->isChecked());
    EXPECT_FALSE(loaded.control<QRadioButton>("superFSRadioButton")->isChecked());

    setLibraryDataWide("ZathDevice", 0);
    pressButton(loaded.control<QRadioButton>("superFSRadioButton"));
    EXPECT_TRUE(loaded.control<QRadioButton>("superFSRadioButton")->isChecked());
    const auto profiles = loaded.closeAndReadProfiles();
    EXPECT_EQ(profiles->value("Lab/FrameSpeed").toInt(), 2);
}

// In kit mode the device's software auto exposure runs; switching auto exposure on must not
// start the library's own beside it. Choosing a kit demosaic method calls nothing.
TEST(Panel2010Profile, ZathKitModeKeepsTheLibraryAutoExposureOff)
{
    LoadedDevice loaded("ZathDevice", true);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    loaded.takeCalls();
    auto* autoExposure = loaded.control<QCheckBox>("aeChkBox");
    pressButton(autoExposure);
    pressButton(autoExposure);
    EXPECT_TRUE(autoExposure->isChecked());
    EXPECT_EQ(loaded.takeCalls(), Calls({"CameraSetAeState(0)", "CameraSetAeState(0)"}));
    ASSERT_TRUE(chooseFromList(loaded.control<QComboBox>("demosaicMethodComboBox"), 7));
    EXPECT_EQ(loaded.takeCalls(), Calls{});
    const auto profiles = loaded.closeAndReadProfiles();
    EXPECT_EQ(profiles->value("Settings-1/B2RGBMode").toInt(), 7);
    EXPECT_EQ(profiles->value("Settings-1/AeState").toString(), "true");
}

// The Ombr panel: flips applied but neither shown nor changed, no super speed, a white
// balance the library measures over its own window.
TEST(Panel2010Profile, OmbrAppliesFlipsItDoesNotShow)
{
    LoadedDevice loaded("OmbrDevice", false, [](QSettings& file) {
        writeProfile(file, {{"Horizontal", true}, {"FrameSpeed", 2}});
    });
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    const Calls opening = loaded.takeCalls();
    EXPECT_NE(std::find(opening.begin(), opening.end(), "CameraSetMirror(0,1)"), opening.end());
    EXPECT_TRUE(loaded.control<QRadioButton>("normalFSRadioButton")->isChecked());

    QTest::mouseClick(loaded.control<QRadioButton>("superFSRadioButton"), Qt::LeftButton);
    EXPECT_EQ(loaded.takeCalls(), Calls{}) << "the Ombr camera has no super speed";
    EXPECT_TRUE(loaded.control<QRadioButton>("normalFSRadioButton")->isChecked());
    QTest::mouseClick(loaded.control<QPushButton>("awbBtn"), Qt::LeftButton);
    EXPECT_EQ(loaded.takeCalls(), Calls{"CameraSetAWBState(1)"});
    EXPECT_EQ(loaded.control<QSlider>("blueScrollBar")->value(), kFakeGains[2]);

    const auto profiles = loaded.closeAndReadProfiles();
    EXPECT_EQ(profiles->value("Lab/Horizontal").toString(), "true");
    EXPECT_EQ(profiles->value("Lab/FrameSpeed").toInt(), 0) << "the first store writes the speed shown";
    EXPECT_EQ(profiles->value("Lab/RedGain").toInt(), kFakeGains[0]);
}

// Preview "1280 * 980" gives the region controls that size and restarts the camera in
// mode 2.
TEST(Panel2010Camera, ZathPreviewResolutionRestartsInItsMode)
{
    LoadedDevice loaded("ZathDevice", false, [](QSettings& file) { writeProfile(file, {{"Resolution", 0}}); });
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    loaded.takeCalls();
    ASSERT_TRUE(chooseFromList(loaded.control<QComboBox>("previewComboBox"), 2));
    const Calls calls = loaded.takeCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "CameraStop()");
    EXPECT_EQ(calls[1], "CameraUnInit()");
    EXPECT_EQ(calls[2], "CameraInit(2)");
    EXPECT_EQ(loaded.control<Controls::SpinBoxSlider>("wSpinBoxSlider")->value(), 1280);
    EXPECT_EQ(loaded.control<Controls::SpinBoxSlider>("hSpinBoxSlider")->value(), 980);
}

// Live frames from both stages: library mode shows the image stage, the Zath frame turned
// over unless the profile's vertical mirror is on and the Ombr frame as delivered, mirror
// or not; kit mode shows the raw stage, whole sensor rows binned to the mode's width, at
// either bit depth.
TEST(Panel2010Frames, EachModeShowsItsStage)
{
    const auto bgrFrame = [](int width, int height) {
        std::vector<unsigned char> frame(static_cast<size_t>(width) * height * 3, 0);
        for (int x = 0; x < width; ++x)
            frame[3 * x + 2] = 255;  // a red top row, blue first
        return frame;
    };
    struct Case {
        const char* plugin;
        bool vertical;
        bool redOnTop;
    };
    for (const Case& c : {Case{"ZathDevice", false, false}, Case{"ZathDevice", true, true}, Case{"OmbrDevice", false, true},
                          Case{"OmbrDevice", true, true}}) {
        SCOPED_TRACE(std::string(c.plugin) + (c.vertical ? " flipped" : ""));
        LoadedDevice loaded(c.plugin, false, [&](QSettings& file) { writeProfile(file, {{"Vertical", c.vertical}}); });
        ASSERT_FALSE(loaded.openCamera().isEmpty());
        const bool zath = QLatin1String(c.plugin) == QLatin1String("ZathDevice");
        const QSize size = zath ? QSize(kFakeZathWidth, kFakeZathHeight) : QSize(kFakeOmbrWidth, kFakeOmbrHeight);
        std::vector<unsigned char> image = bgrFrame(size.width(), size.height());
        EXPECT_TRUE(deliver(loaded, c.plugin, image, 0).isNull()) << "the raw stage is not shown in library mode";
        const QImage shown = deliver(loaded, c.plugin, image, 1);
        ASSERT_EQ(shown.size(), size);
        const int redRow = c.redOnTop ? 0 : size.height() - 1;
        EXPECT_EQ(shown.pixel(5, redRow), qRgb(255, 0, 0));
        EXPECT_EQ(shown.pixel(5, size.height() - 1 - redRow), qRgb(0, 0, 0));
        EXPECT_EQ(loaded.device()->frames(loaded.device()->cameraName()), 1);
    }
    {
        SCOPED_TRACE("lens correction");
        LoadedDevice loaded("ZathDevice", false, [](QSettings& file) { writeProfile(file, {{"LensDistort", true}}); });
        ASSERT_FALSE(loaded.openCamera().isEmpty());
        std::vector<unsigned char> grey(static_cast<size_t>(kFakeZathWidth) * kFakeZathHeight * 3, 100);
        QImage expected(kFakeZathWidth, kFakeZathHeight, QImage::Format_RGB888);
        expected.fill(QColor(100, 100, 100));
        zel::LensDistort(expected.bits(), kFakeZathWidth, kFakeZathHeight, 3, zel::PixelFormatRGB, kFakeZathWidth / 2,
                         kFakeZathHeight / 2, -7.0F, -11.0F, -20.0F, nullptr);
        EXPECT_EQ(deliver(loaded, "ZathDevice", grey, 1), expected.mirrored(false, true)) << "corrected once, turned over";
    }
    for (const int wide : {0, 1}) {
        SCOPED_TRACE(wide ? "16-bit samples" : "8-bit samples");
        LoadedDevice loaded("ZathDevice", true);
        setLibraryDataWide("ZathDevice", wide);
        ASSERT_FALSE(loaded.openCamera().isEmpty());
        // A mid-grey sensor: 2560 samples a row at the mode's 980 rows.
        std::vector<unsigned char> raw(2560u * kFakeZathHeight * (wide ? 2 : 1), 0x80);
        EXPECT_TRUE(deliver(loaded, "ZathDevice", raw, 1).isNull()) << "the image stage is not shown in kit mode";
        const QImage shown = deliver(loaded, "ZathDevice", raw, 0);
        ASSERT_EQ(shown.size(), QSize(kFakeZathWidth, kFakeZathHeight));
        const QRgb middle = shown.pixel(kFakeZathWidth / 2, kFakeZathHeight / 2);
        EXPECT_GT(qGreen(middle), 40);
        EXPECT_LT(qGreen(middle), 250);
    }
    setLibraryDataWide("ZathDevice", 0);
}

// The Zath library captures in the mode it was opened with: the camera is opened at the
// capture resolution with a callback that shows nothing, captures, and is opened again as
// it was; the raw file's header gives the capture's size and 16-bit samples keep their
// upper 8 bits. A camera that was not streaming is left closed.
TEST(Panel2010Snapshot, ZathReopensAroundTheCapture)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LoadedDevice loaded("ZathDevice", false, [](QSettings& file) {
        writeProfile(file, {{"Resolution", 0}, {"CaptureResolution", 2}});
    });
    const QString name = loaded.openCamera();
    ASSERT_FALSE(name.isEmpty());
    setLibraryDataWide("ZathDevice", 1);
    loaded.takeCalls();
    const QString rawPath = folder.filePath("still.raw");
    ASSERT_TRUE(loaded.device()->snapPhoto(rawPath));
    EXPECT_EQ(loaded.takeCalls(),
              Calls({"CameraStop()", "CameraUnInit()", "CameraInit(2)", "CameraPlay()", "CameraCaptureFile(4,80)",
                     "CameraStop()", "CameraUnInit()", "CameraInit(0)", "CameraPlay()", "CameraSetAeState(1)"}));
    QFile raw(rawPath);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    ASSERT_EQ(bytes.size(), 4 + kFakeZathWidth * kFakeZathHeight);
    EXPECT_EQ(bytes.left(4), QByteArray("\x00\x05\xd4\x03", 4)) << "1280 and 980, little-endian";
    EXPECT_TRUE(loaded.device()->isOpen(name));
    setLibraryDataWide("ZathDevice", 0);

    ASSERT_TRUE(loaded.device()->stopCapture(name));
    loaded.takeCalls();
    const QString bmpPath = folder.filePath("still.bmp");
    ASSERT_TRUE(loaded.device()->snapPhoto(bmpPath));
    EXPECT_EQ(loaded.takeCalls(), Calls({"CameraStop()", "CameraUnInit()", "CameraInit(2)", "CameraPlay()",
                                         "CameraCaptureFile(2,80)", "CameraStop()", "CameraUnInit()"}));
    EXPECT_FALSE(loaded.device()->isOpen(name));
    QProcess identify;
    identify.start("identify", {"-format", "%w %h", bmpPath});
    ASSERT_TRUE(identify.waitForFinished(30000));
    EXPECT_EQ(identify.readAllStandardOutput().trimmed(), QByteArray("1280 980"));
}

// A camera the library cannot open again after a still is closed, so that it can be opened
// again.
TEST(Panel2010Snapshot, ZathCameraThatDoesNotReopenIsClosed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LoadedDevice loaded("ZathDevice", false);
    const QString name = loaded.openCamera();
    ASSERT_FALSE(name.isEmpty());
    auto failInitAfter = fakeHook<void (*)(int)>("ZathDevice", "fakeCameraFailInitAfter");
    ASSERT_NE(failInitAfter, nullptr);
    failInitAfter(1);
    EXPECT_TRUE(loaded.device()->snapPhoto(folder.filePath("still.bmp")));
    EXPECT_FALSE(loaded.device()->isOpen(name));
    EXPECT_TRUE(loaded.device()->startCapture(name, nullptr));
}

// The Ombr library captures with two arguments while it streams.
TEST(Panel2010Snapshot, OmbrCapturesWithTwoArguments)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LoadedDevice loaded("OmbrDevice", true);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    loaded.takeCalls();
    const QString path = folder.filePath("still.png");
    ASSERT_TRUE(loaded.device()->snapPhoto(path));
    EXPECT_EQ(loaded.takeCalls(), Calls{"CameraCaptureFile(4)"});
    QProcess identify;
    identify.start("identify", {"-format", "%m %w %h", path});
    ASSERT_TRUE(identify.waitForFinished(30000));
    EXPECT_EQ(identify.readAllStandardOutput().trimmed(), QByteArray("PNG 1360 1024"));
}

}  // namespace
