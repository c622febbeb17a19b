/*
 * Runs the GigE cameras through the library and hands their frames to the host. scanDevice makes a
 * record for each usable adapter; startCapture makes one current, opens it if needed, starts it
 * and has the panel apply its profile. Frames then arrive on the capture thread through a static
 * callback, and handleFrame copies and emits those of the current camera. frameMutex guards the
 * camera map, the current camera and the frame state shared by both threads, and must not be held
 * while capture is being stopped.
 */
#include "IndCameraDevice.h"

#include <QApplication>
#include <QFileInfo>
#include <QMutexLocker>

#include <atomic>
#include <cstdlib>

#include <Base/DeviceType.h>
#include <yrgige/YRGigE_WP.h>

#include "CameraList.h"
#include "CameraSettingsManager.h"
#include "FrameCopy.h"
#include "GigeSettings.h"
#include "IndCameraDeviceWidget.h"
#include "SnapshotFile.h"
#include "WaitCursor.h"

namespace CameraDevice {

namespace {

// The device the library's frame callback reaches, read on the capture thread.
std::atomic<IndCameraDevice*> instance{nullptr};

// An Indexed8 image shows its bytes through a colour table; this one maps each byte to the grey of
// the same value.
QVector<QRgb> greyTable()
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    return table;
}

}  // namespace

IndCameraDevice::IndCameraDevice()
{
    panel = new IndCameraDeviceWidget(this);
    // The callback carries no device pointer, so it finds its target here; the device constructed
    // last receives the frames.
    instance = this;
}

IndCameraDevice::~IndCameraDevice()
{
    // The panel holds a pointer to this device, so it goes first, while the cameras still exist.
    delete panel.data();
    for (CameraData* camera : cameras) {
        // For each camera capture stops before the device is closed, and the frame buffer is freed
        // last, when the library has no more use for it.
        if (camera->capturing)
            stopCapture(camera->name);
        if (camera->libraryOpened)
            YR_CloseDevice(camera->deviceIndex);
        std::free(camera->libraryBuffer);
        delete camera;
    }
    instance = nullptr;
}

QString IndCameraDevice::deviceType()
{
    return YrBaseDeviceTypeName(QStringLiteral("GigE"));
}

QStringList IndCameraDevice::scanDevice()
{
    YR_DeviceInfo* list = nullptr;
    int count = 0;
    if (YR_EnumerateDevice(&list, &count) == YR_SUCCESS) {
        std::vector<ListedAdapter> adapters;
        int ordinal = 0;
        // The position in the library's list is the device index, so every adapter is counted here
        // and filtering waits for cameraNames. With an unwanted adapter at 0, the camera behind it
        // still gets index 1.
        for (const YR_DeviceInfo* node = list; node != nullptr && ordinal < count; node = node->next, ++ordinal)
            adapters.push_back({QString::fromLocal8Bit(node->description != nullptr ? node->description : ""), ordinal});
        QMutexLocker lock(&frameMutex);
        for (const auto& [name, deviceIndex] : cameraNames(adapters)) {
            // A camera already known keeps its record, so scanning again does not disturb one that
            // is open or capturing. Scanning only adds: names from earlier scans stay, also when
            // the enumeration fails.
            if (cameras.contains(name))
                continue;
            auto* camera = new CameraData;
            camera->name = name;
            camera->deviceIndex = deviceIndex;
            camera->greyTable = greyTable();
            cameras.insert(name, camera);
        }
    }
    QMutexLocker lock(&frameMutex);
    return cameras.keys();
}

void IndCameraDevice::cameraSetting(const QString&, const QWidget*) {}

void IndCameraDevice::cameraResolution(const QString&, const QWidget*) {}

// The pointer is used after the lock is released, which holds because records are deleted only in
// the destructor.
IndCameraDevice::CameraData* IndCameraDevice::record(const QString& name)
{
    QMutexLocker lock(&frameMutex);
    return cameras.value(name, nullptr);
}

// Opens the library's device once, prepares capture and sets the callback; a camera whose
// preparation failed is prepared again at the next start without opening it anew.
bool IndCameraDevice::openCamera(CameraData& camera)
{
    const int index = camera.deviceIndex;
    if (!camera.libraryOpened) {
        if (YR_OpenDevice(index) != YR_SUCCESS)
            return false;
        // Set at once, so that the destructor closes the device even if a later step of the
        // preparation fails.
        camera.libraryOpened = true;
    }
    if (YR_DevCapInit(index, nullptr) != YR_SUCCESS)
        return false;
    YR_SetCallBack(&IndCameraDevice::frameCallback, index);
    if (YR_SetPreviewSnapMode(1, 0, index) != YR_SUCCESS)
        return false;
    // Reached only when every step succeeded; startCapture takes this flag as leave to skip the
    // preparation.
    camera.opened = true;
    return true;
}

bool IndCameraDevice::startCapture(const QString& name, QWidget*)
{
    CameraData* camera = record(name);
    if (camera == nullptr)
        return false;
    {
        QMutexLocker lock(&frameMutex);
        // Made current before capture starts, because handleFrame drops the frames of other
        // cameras. The choice stays even if opening or starting fails.
        currentCamera = name;
        currentIndex = camera->deviceIndex;
    }
    if (!camera->opened && !openCamera(*camera))
        return false;
    if (YR_StartCapture(camera->deviceIndex) != YR_SUCCESS)
        return false;
    {
        QMutexLocker lock(&frameMutex);
        // Frames that arrive before this flag is set are dropped by handleFrame.
        camera->capturing = true;
    }
    if (panel) {
        panel->setDeviceType(QStringLiteral("%1").arg(deviceType()));
        // Read after setDeviceType and kept as a copy, so the camera and the controls get the same
        // profile.
        const CameraSettings profile = panel->settingsManager()->currentSettings();
        panel->applySettings(profile);
        panel->loadSettings(profile);
    }
    return true;
}

bool IndCameraDevice::stopCapture(const QString& name)
{
    CameraData* camera = record(name);
    if (camera == nullptr || !camera->capturing)
        return false;
    // The capture thread may be waiting for frameMutex in the callback: not held here.
    if (YR_StopCapture(camera->deviceIndex) != YR_SUCCESS)
        return false;
    QMutexLocker lock(&frameMutex);
    camera->capturing = false;
    return true;
}

bool IndCameraDevice::startRecord(const QString&, const QString&, double)
{
    return false;
}

bool IndCameraDevice::stopRecord(const QString&)
{
    return false;
}

bool IndCameraDevice::isOpen(const QString& name)
{
    const CameraData* camera = record(name);
    return camera != nullptr && camera->opened;
}

bool IndCameraDevice::isRecord(const QString&)
{
    return true;
}

QWidget* IndCameraDevice::cameraSettingsWidget()
{
    return panel.data();
}

// Fetches one frame on request, outside the callback. The library fills the record's buffer, which
// is reused from call to call, so the pixels are copied into an image of their own.
bool IndCameraDevice::takeFrame(CameraData& camera, int deviceIndex, QImage& image)
{
    uint32_t size = 0;
    int width = 0;
    int height = 0;
    if (YR_GetFrameBuffer(&size, &camera.libraryBuffer, &width, &height, deviceIndex) != YR_SUCCESS)
        return false;
    const size_t pixels = size_t(width) * size_t(height);
    // The byte count tells the kind of frame: at 640 x 480, 307200 bytes are grey and 921600 are
    // colour. Another size is refused, as copying it could read past the buffer.
    if (pixels == 0 || (size != pixels && size != 3 * pixels))
        return false;
    const int channels = size == pixels ? 1 : 3;
    image = QImage(width, height, channels == 1 ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (channels == 1)
        image.setColorTable(camera.greyTable);
    copyFrameInto(camera.libraryBuffer, width, height, channels, image);
    return true;
}

// Takes a still at the profile's capture resolution, which may differ from the live one. Live
// capture is stopped, the frame size changed, one frame taken and written, the live size set
// again, and capture restarted if it was running before.
bool IndCameraDevice::snapPhoto(const QString& path)
{
    const QString name = currentCameraName();
    CameraData* camera = record(name);
    if (camera == nullptr)
        return logSnapshotOutcome(path, QStringLiteral("no camera is open"));
    // Without a panel, as when the host has already deleted it, the default profile supplies the
    // resolutions.
    const CameraSettings profile = panel && panel->settingsManager() ? panel->settingsManager()->currentSettings()
                                                                     : gigeDefaultSettings();
    int width = 0;
    int height = 0;
    getResolution(name, profile.CaptureResolution, width, height);
    // A type that cannot be written leaves the live view alone; the user learns why, since the
    // type stays chosen.
    QString problem = snapshotTypeProblem(QFileInfo(path).suffix(), QSize(width, height));
    if (!problem.isEmpty()) {
        reportSnapshotNotWritten(problem);
        return false;
    }
    const WaitCursor wait;
    const bool wasCapturing = camera->capturing;
    if (wasCapturing)
        stopCapture(name);
    const int index = camera->deviceIndex;
    YR_SetResolution(0, 0, width, height, index);
    // The message is set before the attempt and replaced once capture starts, so a failed start
    // reports itself.
    problem = QStringLiteral("%1 did not start capturing").arg(name);
    if (YR_StartCapture(index) == YR_SUCCESS) {
        QImage image;
        problem = takeFrame(*camera, index, image) ? writeSnapshotFile(image, path)
                                                   : QStringLiteral("%1 gave no frame").arg(name);
        YR_StopCapture(index);
        // Back to the live size while capture is stopped, so that the next start does not run at
        // the still's size.
        getResolution(name, profile.Resolution, width, height);
        YR_SetResolution(0, 0, width, height, index);
    }
    // Going through startCapture also applies the profile again and sets the capturing flag that
    // stopCapture cleared.
    if (wasCapturing)
        startCapture(name, nullptr);
    return logSnapshotOutcome(path, problem);
}

double IndCameraDevice::fps(const QString& name)
{
    const CameraData* camera = record(name);
    double rate = 0.0;
    if (camera == nullptr || !camera->capturing || YR_GetFrameRate(&rate, currentDeviceIndex()) != YR_SUCCESS)
        return 0.0;
    return rate;
}

long IndCameraDevice::frames(const QString& name)
{
    // Locked for the whole read, since the capture thread raises the count under the same mutex.
    QMutexLocker lock(&frameMutex);
    const CameraData* camera = cameras.value(name, nullptr);
    return camera != nullptr ? camera->frameCount : 0;
}

QString IndCameraDevice::imageType()
{
    if (panel && panel->settingsManager())
        return panel->settingsManager()->currentSettings().ImageType;
    return gigeDefaultSettings().ImageType;
}

QString IndCameraDevice::cameraName()
{
    return currentCameraName();
}

bool IndCameraDevice::readFrame(const QString&, QImage&)
{
    return false;
}

bool IndCameraDevice::writeFrame(const QString&, const QImage&)
{
    return false;
}

QSize IndCameraDevice::cameraSize(const QString& name)
{
    QMutexLocker lock(&frameMutex);
    const CameraData* camera = cameras.value(name, nullptr);
    // The size is the one last given to setCurrentWindow; an unknown name gives an invalid QSize.
    return camera != nullptr ? QSize(camera->windowWidth, camera->windowHeight) : QSize();
}

const unsigned char* IndCameraDevice::cameraFrame(const QString& name)
{
    if (record(name) == nullptr)
        return nullptr;
    CameraData* current = currentCameraData();
    if (current == nullptr)
        return nullptr;
    uint32_t size = 0;
    int width = 0;
    int height = 0;
    if (YR_GetFrameBuffer(&size, &current->libraryBuffer, &width, &height, current->deviceIndex) != YR_SUCCESS)
        return nullptr;
    // The buffer still belongs to the record: the caller must not free it, and the next frame
    // fetched, also by takeFrame, may overwrite it.
    return current->libraryBuffer;
}

void IndCameraDevice::previewResolutionList(const QString& name, QMap<int, QSize>& list)
{
    const CameraData* camera = record(name);
    // An unknown camera leaves the caller's list as it was, which is how getResolution comes to
    // report 0 x 0 for it.
    if (camera == nullptr)
        return;
    int width = 0;
    int height = 0;
    YR_GetMaxResolution(&width, &height, camera->deviceIndex);
    const QMap<int, QSize> sizes = resolutionList(QSize(width, height));
    for (auto size = sizes.cbegin(); size != sizes.cend(); ++size)
        list.insert(size.key(), size.value());
}

void IndCameraDevice::getResolution(const QString& name, int index, int& width, int& height)
{
    QMap<int, QSize> list;
    previewResolutionList(name, list);
    // For a camera whose largest frame is 1280 x 1024, index 0 is that size, 1 is 1024 x 768 and 2
    // is 800 x 600; a key beyond the list gives 0 x 0.
    const QSize size = list.value(index, QSize(0, 0));
    width = size.width();
    height = size.height();
}

IndCameraDevice::CameraData* IndCameraDevice::currentCameraData()
{
    QMutexLocker lock(&frameMutex);
    return cameras.value(currentCamera, nullptr);
}

int IndCameraDevice::currentDeviceIndex()
{
    QMutexLocker lock(&frameMutex);
    const CameraData* camera = cameras.value(currentCamera, nullptr);
    // With no current camera this is 0, which is also the first device's index; callers that must
    // tell the two apart check currentCameraData, as onPreviewMode does.
    return camera != nullptr ? camera->deviceIndex : 0;
}

QString IndCameraDevice::currentCameraName()
{
    QMutexLocker lock(&frameMutex);
    return currentCamera;
}

void IndCameraDevice::setCurrentWindow(int x, int y, int width, int height)
{
    QMutexLocker lock(&frameMutex);
    if (CameraData* camera = cameras.value(currentCamera, nullptr)) {
        camera->windowX = x;
        camera->windowY = y;
        camera->windowWidth = width;
        camera->windowHeight = height;
    }
}

void IndCameraDevice::frameCallback(YR_FrameInfo* frame)
{
    // The pointer is loaded once, so the test and the call see the same device.
    if (IndCameraDevice* device = instance.load(); device != nullptr && frame != nullptr)
        device->handleFrame(*frame);
}

int IndCameraDevice::handleFrame(const YR_FrameInfo& frame)
{
    QMutexLocker lock(&frameMutex);
    // Only the current camera's frames reach the host; another camera still capturing
    // would otherwise be shown and counted as the current one.
    CameraData* camera = cameras.value(currentCamera, nullptr);
    if (camera == nullptr || camera->deviceIndex != frame.index || !camera->capturing)
        return -1;
    const QImage::Format format = frame.channels == 1 ? QImage::Format_Indexed8 : QImage::Format_RGB888;
    QImage& image = camera->frameImage;
    // The image is rebuilt only when size or format changes; otherwise the next frame is written
    // into the same one.
    if (image.width() != frame.width || image.height() != frame.height || image.format() != format) {
        image = QImage(frame.width, frame.height, format);
        if (format == QImage::Format_Indexed8)
            image.setColorTable(camera->greyTable);
    }
    // A frame without pixels is accepted but neither shown nor counted.
    if (frame.data == nullptr || image.isNull())
        return 1;
    copyFrameInto(frame.data, frame.width, frame.height, frame.channels == 1 ? 1 : 3, image);
    // Emitted on the capture thread with frameMutex held, so a directly connected slot runs under
    // the lock and should be short.
    emit updateFrame(image);
    ++camera->frameCount;
    return 1;
}

}  // namespace CameraDevice
