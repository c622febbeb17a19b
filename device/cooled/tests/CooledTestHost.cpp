/*
 * Sets up simulated cooled cameras and drives them through the real host window and its plug-in
 * loader. A test writes a profile file first, then constructs Host, which loads the plug-ins, and
 * then scans, opens a camera and waits for frames. Host keeps a raw pointer to the cooled device
 * that is set on load and cleared on unload, and its accessors give null or an invalid size while
 * there is none. Waiting runs the event loop, so the host keeps working while a test polls.
 */
#include "CooledTestHost.h"

#include "ShownFrames.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Base/FileInfo.h>
#include <Base/PathDirManager.h>
#include <Gui/CameraList.h>
#include <Gui/CameraSession.h>
#include <Gui/ImageDocument.h>

namespace CooledTest {

namespace {

constexpr double kSpeedUp = 4.0;

}  // namespace

QString profileFilePath(std::uint32_t type)
{
    // The type is written in decimal: 0x80500 gives a file name ending in "-525568-Settings.ini".
    return Base::FileInfo::pathJoin(
        YrBasePathDirManager()->getSystemDir(4),
        QStringLiteral("Device/%1-%2-Settings.ini").arg(YrBaseDeviceTypeName(QStringLiteral("KELOCAMERA"))).arg(type));
}

void writeProfileFile(std::uint32_t type, const QVariantMap& values)
{
    const QString path = profileFilePath(type);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSettings merges with a file already there, so keys left by an earlier test would survive
    // beside the new ones.
    QFile::remove(path);
    QSettings file(path, QSettings::IniFormat);
    file.setValue(QStringLiteral("Settings/SettingsList"), QStringList{QStringLiteral("Test")});
    file.setValue(QStringLiteral("Settings/CurrentSettings"), QStringLiteral("Test"));
    // The group prefixes each key, so "Resolution" is stored as "Test/Resolution", under the
    // profile named above.
    file.beginGroup(QStringLiteral("Test"));
    for (auto value = values.cbegin(); value != values.cend(); ++value) file.setValue(value.key(), value.value());
    file.endGroup();
    file.sync();
}

namespace {

// 0x10110 shows the whole scene at 1360 x 1024 (key 0; its 640 x 480 window shows a part);
// 0x31200 shows 1328 x 1000 in readout mode 21 (key 21), 0x30600 and 0x30601 1536 x 1024
// and 0x32000 2736 x 1824 in readout mode 20; the 2560 x 1920 types bin to 640 x 480 under
// key 2.
struct QuickSize {
    int key;
    QSize size;
};

QuickSize quickSizeOf(std::uint32_t type)
{
    if (type == 0x10110 || type == 0x10111) return {0, QSize(1360, 1024)};
    if (type == 0x31200) return {21, QSize(1328, 1000)};
    if (type == 0x30600 || type == 0x30601) return {20, QSize(1536, 1024)};
    if (type == 0x32000) return {20, QSize(2736, 1824)};
    // A type not listed above falls through to key 2, so one that needs another key has to be
    // added before this line.
    return {2, QSize(640, 480)};
}

}  // namespace

QSize quickSize(std::uint32_t type)
{
    return quickSizeOf(type).size;
}

QVariantMap quickProfile(std::uint32_t type)
{
    const int key = quickSizeOf(type).key;
    return {{QStringLiteral("Resolution"), key},
            {QStringLiteral("CaptureResolution"), key},
            {QStringLiteral("AeState"), false},
            {QStringLiteral("ExposureTime"), 20.0},
            {QStringLiteral("AnalogGain"), 0}};
}

std::unique_ptr<outside::cooled::SimulatedUsbCamera> plugCamera(std::uint32_t type, int index)
{
    // Speed and scene are set before plug(), so the host cannot find the camera without them. The
    // caller owns the result.
    auto camera = std::make_unique<outside::cooled::SimulatedUsbCamera>(type, index);
    camera->setSpeedUp(kSpeedUp);
    outside::cooled::Scene scene;
    scene.brightness = 2.0;
    camera->setScene(scene);
    camera->plug();
    return camera;
}

Host::Host() : mainWindow(std::make_unique<Gui::MainWindow>())
{
    mainWindow->resize(1024, 768);
    mainWindow->show();
    load();
}

// unload() still uses the window, so the window goes last.
Host::~Host()
{
    unload();
    mainWindow.reset();
}

// The device pointer stays null when no plug-in reports the wanted type.
void Host::load()
{
    loader = std::make_unique<Gui::DevicePluginLoader>();
    loader->load(QStringLiteral(OVIK_TEST_DEVICE_DIR));
    const QString type = YrBaseDeviceTypeName(QStringLiteral("KELOCAMERA"));
    for (Base::CameraDeviceInterface* candidate : loader->devices())
        if (candidate->deviceType() == type) cooled = candidate;
    // The window lists every device's cameras, as the application does.
    mainWindow->setDevices(loader->devices());
}

// The session is closed and the window's device list emptied before the loader unloads the
// plug-ins, so the window is not left listing devices that are gone.
void Host::unload()
{
    mainWindow->closeCamera();
    mainWindow->setDevices({});
    if (loader) loader->unloadAll();
    loader.reset();
    cooled = nullptr;
}

// The window survives, but pointers got earlier from device(), panel() or control() must be
// fetched again.
void Host::restart()
{
    unload();
    load();
}

QWidget* Host::panel() const
{
    return cooled != nullptr ? cooled->cameraSettingsWidget() : nullptr;
}

qCamHandle Host::handle() const
{
    void* handle = nullptr;
    // The method is called by name, so the compiler does not notice a rename in the plug-in; the
    // call then fails and the handle stays null.
    if (cooled != nullptr) QMetaObject::invokeMethod(cooled, "currentCameraHandle", Q_RETURN_ARG(void*, handle));
    return static_cast<qCamHandle>(handle);
}

QSize Host::cameraSize(const QString& name) const
{
    QSize size;
    if (cooled != nullptr)
        QMetaObject::invokeMethod(cooled, "cameraSize", Q_RETURN_ARG(QSize, size), Q_ARG(QString, name));
    return size;
}

QStringList Host::scan()
{
    mainWindow->cameraList()->rescan();
    QStringList names;
    for (const Gui::CameraList::Camera& camera : mainWindow->cameraList()->cameras())
        if (camera.device == cooled) names << camera.name;
    return names;
}

bool Host::open(const QString& name)
{
    return cooled != nullptr && mainWindow->openCamera(cooled, name);
}

void Host::close()
{
    mainWindow->closeCamera();
}

QImage Host::nextFrame(int count)
{
    return nextShownFrame(mainWindow->cameraSession(), count, kFrameTimeoutMs);
}

QImage Host::settledFrame()
{
    // The device reads the profile as it begins a frame and queues the frame for the view
    // before it counts it: the frame it makes now may predate what the test changed, the
    // next one does not, and it waits for the view once it is counted.
    Gui::CameraSession* session = mainWindow->cameraSession();
    if (cooled == nullptr || session == nullptr) {
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and a null image returned.
        ADD_FAILURE() << "no camera is open";
        return {};
    }
    const QString name = session->cameraName();
    const long counted = cooled->frames(name);
    // With 7 frames counted, frame 8 may have begun under the old settings; frame 9 begins after
    // them, so the wait ends at 9.
    if (!waitFor([&] { return cooled->frames(name) >= counted + 2; })) {
        ADD_FAILURE() << "the device made " << cooled->frames(name) - counted << " of 2 frames within "
                      << kFrameTimeoutMs << " ms";
        return {};
    }
    return nextFrame(1);
}

QStringList Host::messagesShown() const
{
    QStringList texts;
    for (const Gui::DialogScript::Asked& asked : dialogs.asked())
        if (asked.kind == Gui::DialogScript::Kind::Message) texts << asked.text;
    return texts;
}

bool Host::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // time-out of 0. It runs again about every 20 ms and must bear repeating.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(20);
    }
    return true;
}

void expectPatches(const QImage& frame)
{
    ASSERT_FALSE(frame.isNull());
    // Samples the middle of each patch: in a 640 x 480 frame, y is 120 and x is 80, 240, 400 and
    // 560.
    const int y = frame.height() / 4;
    const MeanColour red = meanColour(frame, frame.width() / 8, y);
    const MeanColour green = meanColour(frame, 3 * frame.width() / 8, y);
    const MeanColour blue = meanColour(frame, 5 * frame.width() / 8, y);
    const MeanColour grey = meanColour(frame, 7 * frame.width() / 8, y);
    EXPECT_GT(red.red, 1.5 * std::max(red.green, red.blue)) << red.red << "," << red.green << "," << red.blue;
    EXPECT_GT(green.green, 1.5 * std::max(green.red, green.blue)) << green.red << "," << green.green << "," << green.blue;
    EXPECT_GT(blue.blue, 1.5 * std::max(blue.red, blue.green)) << blue.red << "," << blue.green << "," << blue.blue;
    // The tolerance grows with brightness: at a green of 100, red and blue may differ by just
    // under 39. The constant 4 leaves room in dark frames.
    EXPECT_LT(std::abs(grey.red - grey.blue), 0.35 * grey.green + 4) << grey.red << "," << grey.green << "," << grey.blue;
}

std::string run(const std::string& command)
{
    // Only standard output is read, and the exit status is dropped. If popen fails, the pointer is
    // null, pclose is not called and the result is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    return output;
}

}  // namespace CooledTest
