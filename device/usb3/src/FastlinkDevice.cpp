/*
 * Runs the library's USB cameras and offers them to a host by name. A scan fills the map of
 * cameras; opening one initialises it, starts play, marks it open, applies the panel's profile and
 * makes it current, after which its arriving frames are counted and sent on. The mutex guards the
 * map and the current name, which the library's thread reads too, and is released around the calls
 * that start and stop a camera. A scan has to come first, since a name missing from the map cannot
 * be opened, and it closes whatever was running.
 */
#include "FastlinkDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <Base/DeviceType.h>
#include <Base/Log.h>
#include <vantri/CameraApi.h>

#include "CameraModels.h"
#include "CameraSettingWidget.h"
#include "CameraSettingsManager.h"
#include "FrameClock.h"
#include "MessageWindow.h"
#include "SnapTarget.h"

namespace CameraDevice {

namespace {

constexpr int kRefreshIntervalMs = 500;
// Room of the device list: the plug-in lists at most this many library records.
constexpr int kDeviceListRoom = 4;
constexpr int kSnapJpegQuality = 80;
constexpr int kSnapLogLevel = 8;

}  // namespace

// The library calls back a plain static function, which finds its device through this pointer;
// atomic because that happens on the library's thread.
std::atomic<FastlinkDevice*> FastlinkDevice::instance{nullptr};

FastlinkDevice::FastlinkDevice()
    : messageWindow(std::make_unique<MessageWindow>())
{
    refreshTimer.setInterval(kRefreshIntervalMs);
    panel = new CameraSettingWidget(this);
    connect(&refreshTimer, &QTimer::timeout, this, &FastlinkDevice::onUpdateMiscTimer);
    instance.store(this);
}

// The pointer is cleared under the mutex, so that no frame callback touches the device's
// state afterwards; the cameras are stopped without the mutex, since stopping waits for a
// callback that may wait for it.
FastlinkDevice::~FastlinkDevice()
{
    {
        QMutexLocker lock(&mutex);
        instance.store(nullptr);
    }
    messageWindow.reset();
    closeAll();
    delete panel.data();
}

void FastlinkDevice::closeAll()
{
    // stopCapture takes the mutex itself, so the loop runs without it; for a camera that is not
    // open it just returns false.
    const QStringList names = cameras.keys();
    for (const QString& name : names)
        stopCapture(name);
    QMutexLocker lock(&mutex);
    cameras.clear();
}

QString FastlinkDevice::deviceType()
{
    return YrBaseDeviceTypeName(QStringLiteral("USB3"));
}

QStringList FastlinkDevice::scanDevice()
{
    // A scan ends running captures and empties the map, so after a failed listing no earlier name
    // can be opened.
    closeAll();
    HalixDeviceInfo records[kDeviceListRoom] = {};
    // Passes the room in and takes the number of records out; the loop is still bounded by the
    // room.
    int count = kDeviceListRoom;
    if (CameraGetDevList(records, &count) != HALIX_OK)
        return {};
    QMutexLocker lock(&mutex);
    for (int i = 0; i < std::min(count, kDeviceListRoom); ++i) {
        const QString typeWord = listedTypeWord(recordText(records[i].model, sizeof records[i].model));
        if (typeWord.isEmpty())
            continue;
        CameraItem item;
        // The number is the record's place in the library's list, so it tells equal models apart
        // and skipped records leave gaps: a "Dravo-B" after one unlisted camera becomes
        // "Vantri-B-1".
        item.name = QStringLiteral("%1-%2").arg(YrBaseDeviceTypeName(typeWord)).arg(i);
        item.friendlyName = recordText(records[i].friendlyName, sizeof records[i].friendlyName);
        cameras.insert(item.name, item);
    }
    return cameras.keys();
}

void FastlinkDevice::cameraSetting(const QString&, const QWidget*) {}

void FastlinkDevice::cameraResolution(const QString&, const QWidget*) {}

bool FastlinkDevice::startCapture(const QString& name, QWidget*)
{
    QString friendlyName;
    {
        QMutexLocker lock(&mutex);
        const auto found = cameras.constFind(name);
        if (found == cameras.constEnd() || found->open)
            return false;
        // Copied out so that the library is called without the mutex; the library finds the camera
        // by this name, in the local 8-bit encoding it was read from.
        friendlyName = found->friendlyName;
    }
    int id = 0;
    if (CameraInit(&FastlinkDevice::frameCallback, friendlyName.toLocal8Bit().constData(),
                   messageWindow->handle(), &id) != HALIX_OK)
        return false;
    cameraId = id;
    {
        QMutexLocker lock(&mutex);
        cameras[name].cameraId = id;
    }
    if (CameraPlay(id) != HALIX_OK) {
        // Left initialised, the camera would be initialised a second time by the next open.
        CameraUnInit(id);
        return false;
    }
    {
        QMutexLocker lock(&mutex);
        CameraItem& item = cameras[name];
        // Set only after play succeeded. Frames that arrive earlier find no open item and are
        // dropped. The clock starts here, so arrival times count milliseconds from this moment.
        item.open = true;
        item.frameClock.start();
    }
    refreshTimer.start();
    if (panel) {
        if (!panel->settingsManager())
            panel->setSettingsName(QStringLiteral("%1-%2").arg(deviceType(), name));
        const CameraSettings profile = panel->settingsManager()->currentSettings();
        panel->loadSettings(profile);
        panel->applySettings(profile);
    }
    QMutexLocker lock(&mutex);
    // Frames are looked up under the current name, so a camera that was not current before
    // delivers none until its profile has been applied.
    currentName = name;
    return true;
}

// Returns false for an unknown or closed camera. The item stays in the map, so the camera can be
// opened again without a new scan.
bool FastlinkDevice::stopCapture(const QString& name)
{
    int id = 0;
    {
        QMutexLocker lock(&mutex);
        const auto found = cameras.constFind(name);
        if (found == cameras.constEnd() || !found->open)
            return false;
        id = found->cameraId;
    }
    refreshTimer.stop();
    // Called without the mutex, because stopping waits for a frame callback that may itself be
    // waiting for it.
    CameraStop(id);
    CameraUnInit(id);
    QMutexLocker lock(&mutex);
    CameraItem& item = cameras[name];
    // Reset only after the library has stopped, since the item is open until then and late frames
    // still add to the count and the times.
    item.open = false;
    item.frameCount = 0;
    item.arrivalTimes.clear();
    return true;
}

bool FastlinkDevice::startRecord(const QString&, const QString&, double)
{
    return false;
}

bool FastlinkDevice::stopRecord(const QString&)
{
    return false;
}

bool FastlinkDevice::isOpen(const QString& name)
{
    QMutexLocker lock(&mutex);
    const auto found = cameras.constFind(name);
    return found != cameras.constEnd() && found->open;
}

// Every device plug-in of the system answers true here.
bool FastlinkDevice::isRecord(const QString&)
{
    return true;
}

QWidget* FastlinkDevice::cameraSettingsWidget()
{
    return panel.data();
}

// Success means that the file exists at the path asked for, not merely that the library reported a
// capture. For "/snaps/a.png" the library gets "/snaps/a" and type flag 8.
bool FastlinkDevice::snapPhoto(const QString& path)
{
    const SnapTarget target = snapTarget(path);
    if (CameraCaptureFile(cameraId, target.base.toLocal8Bit().constData(), target.typeFlag, kSnapJpegQuality) !=
        HALIX_OK) {
        YrBaseLog(kSnapLogLevel, "Snap image failed! error code: 002");
        return false;
    }
    // Legacy cameras write raw files with the extension in capitals, which names the same
    // file only where file names ignore case.
    const QString shouting = target.base + QLatin1Char('.') + QFileInfo(path).suffix().toUpper();
    // Where file names ignore case, the first test already finds the file and nothing is renamed.
    if (!QFileInfo::exists(path) && shouting != path && QFileInfo::exists(shouting))
        QFile::rename(shouting, path);
    // A file name whose complete suffix names no type ("a.b.jpg") was captured under
    // another name: the file asked for is not there.
    if (!QFileInfo::exists(path)) {
        YrBaseLog(kSnapLogLevel, QStringLiteral("Snap image failed! [%1] was not written").arg(path));
        return false;
    }
    YrBaseLog(kSnapLogLevel, QStringLiteral("Snap image successfully! [%1]").arg(path));
    return true;
}

double FastlinkDevice::fps(const QString& name)
{
    QMutexLocker lock(&mutex);
    const auto found = cameras.constFind(name);
    if (found == cameras.constEnd() || !found->open)
        return 0.0;
    // An open camera with fewer than two arrivals reports 1, a closed one 0.
    return framesPerSecond(found->arrivalTimes);
}

long FastlinkDevice::frames(const QString& name)
{
    QMutexLocker lock(&mutex);
    const auto found = cameras.constFind(name);
    if (found == cameras.constEnd() || !found->open)
        return 0;
    return found->frameCount;
}

// Before the first open the panel has no store; the default record's type stands.
QString FastlinkDevice::imageType()
{
    if (panel && panel->settingsManager())
        return panel->settingsManager()->currentSettings().ImageType;
    return QStringLiteral("bmp");
}

// Stopping does not clear the name, so this still gives the camera opened last.
QString FastlinkDevice::cameraName()
{
    QMutexLocker lock(&mutex);
    return currentName;
}

QSize FastlinkDevice::cameraSize(const QString& name)
{
    int id = 0;
    {
        QMutexLocker lock(&mutex);
        const auto found = cameras.constFind(name);
        // The size returned for a camera that is not open is invalid (-1 x -1), not zero.
        if (found == cameras.constEnd() || !found->open)
            return {};
        id = found->cameraId;
    }
    int roi = 0, horizontalOffset = 0, verticalOffset = 0, width = 0, height = 0;
    CameraGetImageSize(id, &roi, &horizontalOffset, &verticalOffset, &width, &height, 0);
    return {width, height};
}

const uchar* FastlinkDevice::cameraFrame(const QString&)
{
    return nullptr;
}

bool FastlinkDevice::readFrame(const QString&, QImage)
{
    return false;
}

bool FastlinkDevice::writeFrame(const QString&, const QImage&)
{
    return false;
}

// Runs every 500 ms between a successful start and the next stop, to show the exposure and white
// balance the camera has by then.
void FastlinkDevice::onUpdateMiscTimer()
{
    if (!panel)
        return;
    panel->refreshExposure();
    panel->refreshWhiteBalance();
}

}  // namespace CameraDevice
