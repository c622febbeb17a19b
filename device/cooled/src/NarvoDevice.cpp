/*
 * Presents the cameras found by the library as named devices that can be opened, watched and
 * closed. A scan builds one record per camera; startCapture begins the capture, then runs a
 * processing thread and a refresh timer for it, and stopCapture ends them. The panel and its slots
 * reach the hardware through the current camera, which is the one opened last. Frame statistics
 * are guarded by a mutex in the camera's record. Records are stopped before they are deleted, and
 * the library is shut down last.
 */
#include "NarvoDevice.h"

#include <Base/DeviceType.h>
#include <Base/Log.h>
#include <Base/MainWindowRef.h>
#include <Gui/Dialogs.h>
#include <qCam/OwnParameters.h>

#include "CameraSettingsManager.h"
#include "CooledModels.h"
#include "CooledSettings.h"
#include "NarvoDeviceWidget.h"
#include "NarvoProcThread.h"

namespace CameraDevice {

namespace {

constexpr int kRefreshMs = 500;
// Size of the handle array in scanDevice; cameras reported beyond it get no record.
constexpr int kMaxCameras = 16;
constexpr int kCameraLogLevel = 8;

// A capture found the camera pulled out, and it has not been reached again since.
bool unplugged(qCamHandle handle)
{
    uint8_t pulled = 0;
    return qCamGetParam(handle, QCAM_PARAM_CAMERA_UNPLUGGED, &pulled) == 0 && pulled != 0;
}

}  // namespace

NarvoDevice::NarvoDevice() : panel(new NarvoDeviceWidget(this)) {}

// The order matters: threads and captures end first, then the panel goes, and only then is the
// library closed, since the earlier steps still call it.
NarvoDevice::~NarvoDevice()
{
    forgetCameras();
    delete panel.data();
    qCamUninit();
}

QString NarvoDevice::deviceType()
{
    return YrBaseDeviceTypeName("KELOCAMERA");
}

// Starts from nothing: old records are stopped and deleted before the library is initialised
// again, so handles and frame pointers from an earlier scan must not be kept.
QStringList NarvoDevice::scanDevice()
{
    forgetCameras();
    qCamHandle handles[kMaxCameras] = {};
    uint32_t count = 0;
    qCamInit(handles, &count);
    for (uint32_t i = 0; i < count && i < kMaxCameras; ++i) {
        auto* camera = new CameraData;
        camera->type = static_cast<int>(qCamGetCamType(handles[i]));
        camera->handle = handles[i];
        camera->index = static_cast<int>(i);
        const QString word = modelWord(camera->type);
        // A type without a word is named by its decimal number: type 0x20105 at index 0 ends in
        // -131333-0.
        const QString model = word.isEmpty() ? QString("%1-%2").arg(deviceType()).arg(camera->type)
                                             : YrBaseDeviceTypeName(word);
        // The index keeps two cameras of the same model apart, as the name is the key of the map.
        camera->name = QString("%1-%2").arg(model).arg(i);
        camera->frameBufferSize = static_cast<int>(qCamGetFrameBufferSize(handles[i]));
        camera->displayBuffer.resize(camera->frameBufferSize);
        camera->frameBuffer.resize(camera->frameBufferSize);
        // The timers share one slot, which acts on the current camera and not on the one whose
        // timer fired.
        connect(&camera->timer, &QTimer::timeout, this, &NarvoDevice::onUpdateTimer);
        cameras.insert(camera->name, camera);
    }
    return cameras.keys();
}

// Stops each camera before deleting its record, because the processing thread holds a pointer to
// it. The current name is kept, but looking it up gives null until a scan finds that name again.
void NarvoDevice::forgetCameras()
{
    for (const QString& name : cameras.keys()) {
        stopCapture(name);
        delete cameras.value(name);
    }
    cameras.clear();
}

void NarvoDevice::cameraSetting(const QString&, const QWidget*) {}
void NarvoDevice::cameraResolution(const QString&, const QWidget*) {}

// Opens a camera, or returns true at once if it is already open. On failure the camera stays
// marked closed and the current camera does not change.
bool NarvoDevice::startCapture(const QString& name, QWidget*)
{
    CameraData* camera = find(name);
    if (camera == nullptr) return false;
    if (camera->opened) return true;
    if (panel && panel->settingsManager() == nullptr)
        panel->setDeviceType(QString("%1-%2").arg(deviceType()).arg(camera->type));
    // A camera that does not start is not reported open.
    if (!qCamBeginCapture(camera->handle, 1)) return false;
    // The start binds a camera plugged in again where it was; one that is not back there
    // would leave the view waiting for frames that never come.
    if (unplugged(camera->handle)) {
        // The capture did begin, so it has to be ended before the failure is reported.
        qCamStopCapture(camera->handle);
        const QString reason = QStringLiteral("%1 cannot be reached: it was unplugged and is not plugged in again "
                                              "where it was; plug it in there, or Scan")
                                   .arg(name);
        YrBaseLog(kCameraLogLevel, reason);
        Gui::showMessage(YrBaseMainWindow(), QMessageBox::Warning, QStringLiteral("Open"), reason + QLatin1Char('.'),
                         QMessageBox::Ok);
        return false;
    }
    camera->opened = true;
    resetFPS(name);
    // Set before the profile is applied below, since the panel's slots find their camera through
    // this name.
    currentCamera = name;
    camera->notSnapping.set();
    camera->thread = std::make_unique<NarvoProcThread>(this, camera);
    camera->thread->start(QThread::HighestPriority);
    if (panel && panel->settingsManager() != nullptr) {
        // A copy, so loading and applying use the same values even if the stored profile changes
        // in between.
        const CameraSettings profile = panel->settingsManager()->currentSettings();
        panel->loadSettings(profile);
        panel->applySettings(profile);
    }
    camera->timer.start(kRefreshMs);
    return true;
}

// Also works on a camera that is not open: there is then no thread to wait for, and the remaining
// steps still run.
bool NarvoDevice::stopCapture(const QString& name)
{
    CameraData* camera = find(name);
    if (camera == nullptr) return false;
    camera->opened = false;
    if (camera->thread) {
        // The flag is cleared and the event set before wait(), which returns only when the thread
        // has ended. The record and the capture are released after that, so the thread does not
        // lose them while it runs.
        camera->notSnapping.set();
        camera->thread->wait();
        camera->thread.reset();
    }
    camera->timer.stop();
    qCamStopCapture(camera->handle);
    return true;
}

bool NarvoDevice::startRecord(const QString&, const QString&, double) { return false; }
bool NarvoDevice::stopRecord(const QString&) { return false; }
bool NarvoDevice::isRecord(const QString&) { return true; }

bool NarvoDevice::isOpen(const QString& name)
{
    CameraData* camera = find(name);
    return camera != nullptr && camera->opened;
}

QWidget* NarvoDevice::cameraSettingsWidget()
{
    return panel.data();
}

// Average rate over the kept time stamps, in milliseconds: 11 stamps spanning 500 ms make 10
// intervals, so 20 frames per second. A closed or unknown camera gives 0.
double NarvoDevice::fps(const QString& name)
{
    CameraData* camera = find(name);
    if (camera == nullptr || !camera->opened) return 0;
    QMutexLocker lock(&camera->statsMutex);
    if (camera->stamps.isEmpty()) return 1;
    const qint64 span = camera->stamps.last() - camera->stamps.first();
    // One stamp, or stamps in the same millisecond, give no span to divide by.
    if (span <= 0) return 1;
    return (camera->stamps.size() - 1) * 1000.0 / span;
}

long NarvoDevice::frames(const QString& name)
{
    CameraData* camera = find(name);
    if (camera == nullptr) return 0;
    QMutexLocker lock(&camera->statsMutex);
    return camera->frameCount;
}

// The file type is stored separately for each depth, so switching the depth brings back the type
// chosen for it.
QString NarvoDevice::imageType()
{
    const CameraSettings profile = currentSettings();
    return snapshotImageBits(profile) == 20 ? cooled::textOf(profile, cooled::kImageType16) : profile.ImageType;
}

QString NarvoDevice::cameraName()
{
    return currentCamera;
}

bool NarvoDevice::readFrame(const QString&, QImage&&) { return false; }
bool NarvoDevice::writeFrame(const QString&, const QImage&) { return false; }

// The type comes from the named camera but the resolution key from the current profile. An unknown
// camera gives an invalid size, an unknown key 0 x 0.
QSize NarvoDevice::cameraSize(const QString& name)
{
    CameraData* camera = find(name);
    if (camera == nullptr) return QSize();
    int width = 0, height = 0;
    getResolution(camera->type, currentSettings().Resolution, width, height);
    return QSize(width, height);
}

// The buffer belongs to the camera's record, so the pointer ends with the next scan.
const unsigned char* NarvoDevice::cameraFrame(const QString& name)
{
    CameraData* camera = find(name);
    return camera != nullptr ? camera->displayBuffer.data() : nullptr;
}

NarvoDevice::CameraData* NarvoDevice::currentCameraData() const
{
    return find(currentCamera);
}

qCamHandle NarvoDevice::currentCameraDevice() const
{
    CameraData* camera = currentCameraData();
    return camera != nullptr ? camera->handle : nullptr;
}

int NarvoDevice::currentCameraType() const
{
    CameraData* camera = currentCameraData();
    return camera != nullptr ? camera->type : -1;
}

// The count, clock and stamps are reset under one lock, so a reader never sees a mixture of old
// and new.
void NarvoDevice::resetFPS(const QString& name)
{
    CameraData* camera = find(name);
    if (camera == nullptr) return;
    QMutexLocker lock(&camera->statsMutex);
    camera->frameCount = 0;
    camera->clock.start();
    camera->stamps.clear();
}

// Before the panel has a settings manager, the defaults stand in for a profile.
CameraSettings NarvoDevice::currentSettings() const
{
    if (panel && panel->settingsManager() != nullptr) return panel->settingsManager()->currentSettings();
    return cooledDefaultSettings();
}

// Runs every 500 ms while a camera is open and brings the panel up to date with what the camera
// does by itself.
void NarvoDevice::onUpdateTimer()
{
    CameraData* camera = currentCameraData();
    if (camera == nullptr || !panel) return;
    panel->refreshExposure();
    panel->refreshCoolerStatus();
    // Pending is set by the panel when it asks for a new balance. Both flags are cleared after the
    // refresh, so one request leads to one reading.
    if (camera->whiteBalancePending && camera->whiteBalanceSettled) {
        panel->refreshWhiteBalance();
        camera->whiteBalancePending = false;
        camera->whiteBalanceSettled = false;
    }
}

// Gives null for an unknown name and does not insert it, so callers test the result.
NarvoDevice::CameraData* NarvoDevice::find(const QString& name) const
{
    return cameras.value(name, nullptr);
}

}  // namespace CameraDevice
