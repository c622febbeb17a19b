/*
 * Drives one USB2 camera model through a library loaded at run time: it binds the library's
 * functions by name, lists, opens and closes cameras, and passes frames from the library's
 * callback to the device object. scanDevice fills the records that startCapture looks up by name,
 * and closeCamera takes back what startCapture set up. Slow camera work goes through
 * waitResponsively, during which scanning, starting, stopping and white balance are refused.
 * Records, the frame for display and the white balance request are shared under one mutex, which
 * is released while the camera is opened or stopped.
 */
#include "KorrinDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMutexLocker>

#include <atomic>
#include <cstdint>

#include <Base/DeviceType.h>
#include <Base/KitSwitch.h>
#include <Base/Log.h>
#include <platform/Event.h>
#include <platform/Module.h>

#include "CameraLibrary.h"
#include "CameraLibrary2010.h"
#include "CameraSettingWidget.h"
#include "CameraSettingsManager.h"
#include "FrameMath.h"
#include "MessageWindow.h"
#include "PluginName.h"
#include "ResponsiveWait.h"

namespace CameraDevice {

namespace {

// The one device object of this plug-in library; the library's frame callback, a plain
// function, reaches it here. Cleared first when the device goes, so late frames are dropped.
std::atomic<KorrinDevice*> deviceInstance{nullptr};

// The histogram and exposure display refresh at most twice a second, however fast frames arrive.
constexpr int kMiscTimerMs = 500;

// The plug-in's name, fixed when it is built, picks the model. The name has to be in the model
// table, because the result is a reference to a table entry.
const Usb2Model& builtModel()
{
    const Usb2Model* model = findUsb2Model(QString::fromLatin1(kUsb2PluginName));
    Q_ASSERT(model);
    return *model;
}

}  // namespace

KorrinDevice::KorrinDevice()
    : cameraModel(builtModel())
    , kitMode(YrBaseIsUseZel())
    , hiddenWindow(std::make_unique<MessageWindow>())
    , userDefMsg(MessageWindow::userDefMsg())
{
    bindCameraLibrary();
    settingWidget = new CameraSettingWidget(this);
    settingsStore = settingWidget->settingsManager();
    miscTimer.setInterval(kMiscTimerMs);
    connect(&miscTimer, &QTimer::timeout, this, &KorrinDevice::onUpdateMiscTimer);
    // Published last, so a frame callback cannot reach the device before its members are set up.
    deviceInstance.store(this);
}

// The order matters: the callbacks are cut off first, the cameras are closed while the library is
// still loaded, and the function pointers are dropped before unloading would leave them dangling.
KorrinDevice::~KorrinDevice()
{
    deviceInstance.store(nullptr);
    hiddenWindow.reset();
    // Not under the mutex: stopping waits for the callback thread, which may wait for it.
    // While the plug-in goes, no event of the application is run in between.
    const QStringList names = cameraRecords.keys();
    for (const QString& name : names)
        closeCamera(name, false);
    delete settingWidget.data();
    settingsStore.reset();
    if (cameraLibrary && cameraLibrary->isLoaded()) {
        cameraLibraryFunctions.clear();
        cameraLibrary->unload();
    }
}

// The camera library is searched only in the application's own folders: Main's folder,
// this plug-in's folder and the "Device" folder beside Main; never the current directory
// or folders that the environment names.
QStringList KorrinDevice::librarySearchFolders() const
{
    const QString applicationFolder = QCoreApplication::applicationDirPath();
    // The address of a function compiled into this plug-in identifies the module whose folder is
    // wanted.
    const QString pluginFolder = QString::fromStdString(
        platform::moduleFolderOf(reinterpret_cast<const void*>(&KorrinDevice::frameCallback)));
    QStringList folders;
    for (const QString& folder : {applicationFolder, pluginFolder, applicationFolder + QStringLiteral("/Device")}) {
        // A folder that comes up twice is searched once: a plug-in that lies in Main's own folder
        // leaves two entries, not three.
        if (QDir::isAbsolutePath(folder) && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

// Takes the first library file found in the search folders and looks no further, even when that
// file then fails to load. Without a loaded library the function map stays empty,
// cameraLibraryFunction answers null, and callers skip the step or give up.
void KorrinDevice::bindCameraLibrary()
{
    for (const QString& folder : librarySearchFolders()) {
        const QString candidate = QDir(folder).filePath(cameraModel.libraryFile);
        if (QFileInfo(candidate).isFile()) {
            cameraLibrary = new QLibrary(QFileInfo(candidate).absoluteFilePath(), this);
            break;
        }
    }
    if (!cameraLibrary || cameraLibrary->isLoaded() || !cameraLibrary->load()) {
        YrBaseLog(9, "Test 1");
        return;
    }
    cameraLibraryFunctions.clear();
    // The 2010 build exports its decorated serial-number names under plain ones.
    const auto bind = [this](const auto& names) {
        for (const char* name : names) {
            // A function the library does not export is left out of the map. The key is the plain
            // name even where the exported symbol differs, so callers look up one name for either
            // build.
            if (QFunctionPointer entry = cameraLibrary->resolve(tqvorere2010::exportedSymbol(name)))
                cameraLibraryFunctions.insert(QString::fromLatin1(name), entry);
        }
    };
    switch (cameraModel.form) {
    case LibraryForm::Form2012: bind(Usb2::kBoundFunctionNames); break;
    case LibraryForm::Zath2010: bind(tqvorere2010::kZathBoundNames); break;
    case LibraryForm::Ombr2010: bind(tqvorere2010::kOmbrBoundNames); break;
    }
}

QFunctionPointer KorrinDevice::cameraLibraryFunction(const QString& name) const
{
    return cameraLibraryFunctions.value(name, nullptr);
}

// An index outside the model's list gives false and leaves width and height untouched;
// capturedSize relies on this to tell the region of interest from a listed resolution.
bool KorrinDevice::resolutionSize(int index, int& width, int& height) const
{
    if (index < 0 || index >= cameraModel.resolutions.size())
        return false;
    width = cameraModel.resolutions.at(index).width();
    height = cameraModel.resolutions.at(index).height();
    return true;
}

bool KorrinDevice::currentProfile(CameraSettings& profile) const
{
    if (!settingsStore)
        return false;
    profile = settingsStore->currentSettings();
    return true;
}

QString KorrinDevice::deviceType()
{
    return YrBaseDeviceTypeName(cameraModel.deviceTypeWord);
}

// Open cameras are stopped first, because the records are rebuilt from nothing and their open
// flags would be lost. The count stays 0 when the library lacks the counting function, which gives
// an empty list. During a wait the known names are returned unchanged.
QStringList KorrinDevice::scanDevice()
{
    if (refusedWhileWaiting("scanDevice"))
        return cameraRecords.keys();
    const QStringList previous = cameraRecords.keys();
    for (const QString& name : previous)
        stopCapture(name);
    if (cameraModel.is2010())
        return scanOneCamera();
    std::uint8_t count = 0;
    std::uint8_t savedResolution = 0;
    std::uint8_t reserved = 0;
    if (auto getCount = libraryFunction<Usb2::CameraGetMultiCameraNumberFn>("CameraGetMultiCameraNumber"))
        getCount(&count, &savedResolution, &reserved);
    QMutexLocker lock(&mutex);
    cameraRecords.clear();
    for (int index = 0; index < count; ++index) {
        CameraRecord record;
        // Two cameras get names ending in -0 and -1. The index is kept in the record because
        // openCamera needs it to address the camera.
        record.name = QStringLiteral("%1-%2").arg(deviceType()).arg(index);
        record.index = index;
        cameraRecords.insert(record.name, record);
    }
    return cameraRecords.keys();
}

// The settings panel holds every setting and both resolutions: there is no dialog to open.
void KorrinDevice::cameraSetting(const QString&, const QWidget*) {}

void KorrinDevice::cameraResolution(const QString&, const QWidget*) {}

// Opens a scanned camera in steps that build on each other: the library is initialised, the
// settings are written to the panel and the camera, the record is marked open with a fresh clock,
// and only then is the stream started. An unknown or already open camera gives false.
bool KorrinDevice::startCapture(const QString& name, QWidget*)
{
    if (refusedWhileWaiting("startCapture"))
        return false;
    CameraRecord record;
    {
        // The lock covers the lookup alone. The record is copied, so the mutex is not held during
        // the slow opening, while other events may run.
        QMutexLocker lock(&mutex);
        auto found = cameraRecords.constFind(name);
        if (found == cameraRecords.constEnd() || found->open)
            return false;
        record = *found;
    }
    CameraSettings profile;
    if (!currentProfile(profile))
        return false;
    const bool opened =
        cameraModel.is2010()
            ? waitResponsively([&] { return openCamera2010(profile.Resolution, true) ? 1 : 0; }) == 1
            : openCamera(record, profile);
    if (!opened)
        return false;
    if (settingWidget) {
        // The settings are read again instead of using the profile from above, because events
        // handled during the wait may have changed them.
        settingWidget->writeToControls(settingsStore->currentSettings());
        settingWidget->applyToCamera(settingsStore->currentSettings());
    }
    if (auto setMessage = libraryFunction<Usb2::CameraSetVideoMessageFn>("CameraSetVideoMessage"))
        setMessage(userDefMsg);
    {
        QMutexLocker lock(&mutex);
        // The event also marks that white balance can be asked for: runWhiteBalance refuses
        // without it, and closeCamera drops it.
        wbEvent = std::make_shared<platform::Event>(platform::Event::Reset::Manual, true);
        CameraRecord& opened = cameraRecords[name];
        opened.open = true;
        opened.frames = 0;
        opened.stamps.clear();
        opened.clock.start();
        currentCameraName = name;
    }
    if (cameraModel.is2010()) {
        resumeStream2010();
    } else if (auto play = libraryFunction<Usb2::CameraVoidFn>("CameraPlay")) {
        play();
    }
    miscTimer.start();
    return true;
}

// The sensor's start-up takes the library most of a second: it runs while the GUI thread
// keeps turning.
bool KorrinDevice::openCamera(const CameraRecord& record, const CameraSettings& profile)
{
    auto init = libraryFunction<Usb2::CameraInitFn>("CameraInit");
    if (!init)
        return false;
    auto loadDefault = libraryFunction<Usb2::CameraVoidFn>("CameraLoadDefault");
    auto setRoi = libraryFunction<Usb2::CameraRectFn>("CameraSetROI");
    auto unInit = libraryFunction<Usb2::CameraVoidFn>("CameraUnInit");
    const bool regionOfInterest = profile.Resolution == cameraModel.roiIndex();
    // Fetched before the wait, so the worker thread uses the plain handle and does not touch the
    // window object.
    void* window = hiddenWindow->handle();
    return waitResponsively([&] {
        if (loadDefault)
            loadDefault();
        if (regionOfInterest && setRoi)
            setRoi(profile.ROI.x(), profile.ROI.y(), profile.ROI.width(), profile.ROI.height());
        // The records count cameras from 0 while this call counts from 1, so the first camera is
        // passed as 1. An answer of 1 means success.
        if (init(&KorrinDevice::frameCallback, profile.Resolution, window, record.index + 1, window) == 1)
            return 1;
        // A failed initialisation may leave the library's camera object in place; release it.
        if (unInit)
            unInit();
        return 0;
    }) == 1;
}

// The way to close a camera from outside, refused during a wait; the destructor calls closeCamera
// directly instead.
bool KorrinDevice::stopCapture(const QString& name)
{
    if (refusedWhileWaiting("stopCapture"))
        return false;
    return closeCamera(name, true);
}

// Gives false for an unknown or closed camera. The mutex is let go before the library is stopped
// and taken again to mark the record closed, so the record still counts as open while the library
// winds down.
bool KorrinDevice::closeCamera(const QString& name, bool keepGuiTurning)
{
    {
        QMutexLocker lock(&mutex);
        auto found = cameraRecords.constFind(name);
        if (found == cameraRecords.constEnd() || !found->open)
            return false;
    }
    // Stopped before the release, whose event loop would otherwise keep firing the timer.
    miscTimer.stop();
    auto stop = libraryFunction<Usb2::CameraVoidFn>("CameraStop");
    auto unInit = libraryFunction<Usb2::CameraVoidFn>("CameraUnInit");
    // Stopping waits for the library's threads and saves its parameters.
    const auto release = [&] {
        if (stop)
            stop();
        if (unInit)
            unInit();
        return 1;
    };
    if (keepGuiTurning)
        waitResponsively(release);
    else
        release();
    QMutexLocker lock(&mutex);
    wbEvent.reset();
    // scanDevice, which clears the records, is refused while the wait runs, so this finds the
    // entry checked above and does not insert a new one.
    CameraRecord& closed = cameraRecords[name];
    closed.open = false;
    closed.frames = 0;
    closed.stamps.clear();
    return true;
}

bool KorrinDevice::startRecord(const QString&, const QString&, double)
{
    return false;
}

bool KorrinDevice::stopRecord(const QString&)
{
    return false;
}

bool KorrinDevice::isOpen(const QString& name)
{
    QMutexLocker lock(&mutex);
    auto found = cameraRecords.constFind(name);
    return found != cameraRecords.constEnd() && found->open;
}

// Every device plug-in of the system answers true here.
bool KorrinDevice::isRecord(const QString&)
{
    return true;
}

QWidget* KorrinDevice::cameraSettingsWidget()
{
    return settingWidget.data();
}

// A closed or unknown camera gives 0.0, while an open one reports 1.0 until two arrival times are
// held.
double KorrinDevice::fps(const QString& name)
{
    QMutexLocker lock(&mutex);
    auto found = cameraRecords.constFind(name);
    if (found == cameraRecords.constEnd() || !found->open)
        return 0.0;
    return frameRate(found->stamps);
}

long KorrinDevice::frames(const QString& name)
{
    QMutexLocker lock(&mutex);
    auto found = cameraRecords.constFind(name);
    if (found == cameraRecords.constEnd() || !found->open)
        return 0;
    return found->frames;
}

QString KorrinDevice::imageType()
{
    CameraSettings profile;
    return currentProfile(profile) ? profile.ImageType : QString();
}

// closeCamera does not clear the name, so this can name a camera that has been stopped.
QString KorrinDevice::cameraName()
{
    QMutexLocker lock(&mutex);
    return currentCameraName;
}

// A closed camera gives an invalid size (-1 x -1); an open one whose library lacks the size
// function gives 0 x 0.
QSize KorrinDevice::cameraSize(const QString& name)
{
    if (!isOpen(name))
        return {};
    int width = 0;
    int height = 0;
    if (auto getSize = libraryFunction<Usb2::CameraGetImageSizeFn>("CameraGetImageSize"))
        getSize(&width, &height);
    return {width, height};
}

const unsigned char* KorrinDevice::cameraFrame(const QString&)
{
    return nullptr;
}

bool KorrinDevice::readFrame(const QString&, QImage&)
{
    return false;
}

bool KorrinDevice::writeFrame(const QString&, const QImage&)
{
    return false;
}

// Does nothing during a wait, because the wait's event loop still fires timers.
void KorrinDevice::onUpdateMiscTimer()
{
    if (waitingOnCamera())
        return;
    QImage frame;
    {
        QMutexLocker lock(&mutex);
        // The frame is taken out and a null image left behind, so a frame is shown once. Copying a
        // QImage shares its pixels, which keeps the lock short; the histogram is worked out after
        // it is released.
        frame = displayFrame;
        displayFrame = QImage();
    }
    if (frame.isNull() || !settingWidget)
        return;
    settingWidget->updateHistogramWidget(frame);
    settingWidget->updateExposure();
}

void KorrinDevice::requestZoomFit()
{
    QMutexLocker lock(&mutex);
    zoomFitPending = true;
}

// The counter is raised for the length of the wait, which is what makes refusedWhileWaiting and
// event() hold calls and deletions back. Once the outermost wait ends, a deletion held back is
// asked for again; deleteLater acts from the event loop, so the caller can still finish with the
// device.
int KorrinDevice::waitResponsively(const std::function<int()>& work)
{
    ++responsiveWaits;
    const int result = runWhileResponsive(work);
    if (--responsiveWaits == 0 && deleteAfterWait)
        deleteLater();
    return result;
}

bool KorrinDevice::refusedWhileWaiting(const char* call) const
{
    if (!waitingOnCamera())
        return false;
    YrBaseLog(8, QStringLiteral("%1 refused: the device waits for its camera").arg(QLatin1String(call)));
    return true;
}

// A deletion asked for while a wait runs comes after it: the wait's caller still uses the
// device.
bool KorrinDevice::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete && waitingOnCamera()) {
        deleteAfterWait = true;
        // Returning true uses the event up, so the object lives on until waitResponsively asks for
        // the deletion again.
        return true;
    }
    return Base::CameraDeviceInterface::event(event);
}

// Posts a request under the mutex, then waits up to timeoutMs for the event to be signalled. After
// a timeout the result is false and gains keeps the caller's values.
bool KorrinDevice::runWhiteBalance(int mode, QPoint whitePoint, std::array<float, 3>& gains, int timeoutMs)
{
    if (refusedWhileWaiting("runWhiteBalance"))
        return false;
    CameraSettings profile;
    if (!currentProfile(profile))
        return false;
    std::shared_ptr<platform::Event> answer;
    {
        QMutexLocker lock(&mutex);
        if (!wbEvent)
            return false;
        if (mode == 1) {
            // The point names a pixel of the live view; points outside the frame are ignored.
            if (!QRect(QPoint(0, 0), frameSize).contains(whitePoint))
                return false;
            // The point was picked on the mirrored view but is measured in the unmirrored frame:
            // with a horizontal mirror and a width of 640, x 10 becomes 640 - 10 - 1 = 629.
            const QPoint measured =
                mirroredRegion(QRect(whitePoint, QSize(1, 1)), frameSize, shownMirrors(profile)).topLeft();
            wbPointX = measured.x();
            wbPointY = measured.y();
        }
        wbMode = mode;
        wbRequest = true;
        ++wbSerial;
        // Reset under the same lock that posts the request, so a signal left from an earlier
        // answer cannot end this wait.
        wbEvent->reset();
        // Sharing ownership keeps the event alive for the waiting worker, whatever happens to
        // wbEvent meanwhile.
        answer = wbEvent;
    }
    // The next frame answers; the window keeps turning meanwhile.
    const bool answered = waitResponsively([&] {
        return answer->wait(static_cast<std::uint32_t>(timeoutMs)) == platform::WaitResult::Signalled ? 1 : 0;
    }) == 1;
    QMutexLocker lock(&mutex);
    // Withdrawn after a timeout too, so the request does not stay posted when nobody waits for it.
    wbRequest = false;
    if (answered)
        gains = wbGains;
    return answered;
}

// Maps a region chosen on the shown view back to the unmirrored frame. Mirroring undoes itself, so
// the same calculation serves both directions. Without settings the region is returned as it came.
QRect KorrinDevice::measuredRegion(const QRect& shown, QSize frame) const
{
    CameraSettings profile;
    if (!currentProfile(profile))
        return shown;
    return mirroredRegion(shown, frame, shownMirrors(profile));
}

// The library calls this as a plain function, so the device is looked up on each call. A frame
// without data, or one that comes when no device is published, is dropped and answered with 1.
int KorrinDevice::frameCallback(unsigned char* raw)
{
    KorrinDevice* device = deviceInstance.load();
    if (!device || !raw)
        return 1;
    return device->handleFrame(raw);
}

// The callback form that carries a stage number with the frame; it drops frames by the same rule.
int KorrinDevice::stagedFrameCallback(unsigned char* frame, int stage)
{
    KorrinDevice* device = deviceInstance.load();
    if (!device || !frame)
        return 1;
    return device->handleStagedFrame(frame, stage);
}

}  // namespace CameraDevice
