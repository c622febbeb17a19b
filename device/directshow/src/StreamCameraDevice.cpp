/*
 * Runs the stream cameras for the host: lists them, starts and stops their capture graphs and
 * passes their frames on. startCapture sets up a graph and makes it the current camera; the
 * streaming thread then brings each sample to handleSample, which counts, processes and emits it.
 * The mutex guards what that thread shares with the others, such as currentCamera and the frame
 * counters, and also changes to the camera map. A graph must be quiesced before it is destroyed,
 * and without holding the mutex, because handleSample takes it.
 */
#include "StreamCameraDevice.h"

#include <QMutexLocker>
#include <QWidget>
#include <algorithm>

#include <Base/WideText.h>

#include "CameraSettingsManager.h"
#include "CaptureGraph.h"
#include "DShowSettingWidget.h"
#include "DeviceNames.h"
#include "FrameRate.h"
#include "PostProcess.h"
#include "PropertyPages.h"
#include "SampleGrabberCallback.h"
#include "SetupLog.h"
#include "SnapshotFile.h"
#include "StreamSettings.h"

namespace CameraDevice {

namespace {

const QString kDeviceType = QStringLiteral("WDM Camera");

}  // namespace

StreamCameraDevice::StreamCameraDevice()
    : settingsStore(makeStreamSettingsStore())
{
    previousPageHandler = installPropertyPages();
}

// The cameras go first, because handleSample reads settingsStore until the streaming threads have
// stopped. The panels are held by QPointer, which becomes null when the host deletes one, so no
// panel is deleted twice.
StreamCameraDevice::~StreamCameraDevice()
{
    releaseAllCameras();
    settingsStore.reset();
    delete settingsPanel.data();
    for (const QPointer<DShowSettingWidget>& panel : earlierPanels)
        delete panel.data();
    platform::capture::setPropertyFrameHandler(previousPageHandler);
}

QString StreamCameraDevice::deviceType()
{
    return kDeviceType;
}

QStringList StreamCameraDevice::scanDevice()
{
    // Devices are looked up only while the map is empty. The names come in the map's sorted order,
    // not in that of the capture layer.
    if (cameras.empty())
        enumerateDevices();
    QStringList names;
    for (const auto& camera : cameras)
        names.append(camera.first);
    return names;
}

void StreamCameraDevice::enumerateDevices()
{
    for (ListedDevice& device : listVideoInputDevices()) {
        // A camera already in the map keeps its graph, so enumerating again does not disturb one
        // that is running.
        if (cameras.count(device.displayName) != 0)
            continue;
        auto graph = std::make_unique<CaptureGraph>(this, device.displayName);
        QMutexLocker lock(&mutex);
        cameras.emplace(device.displayName, std::move(graph));
    }
}

void StreamCameraDevice::cameraSetting(const QString& name, const QWidget* parent)
{
    const auto found = cameras.find(name);
    if (found != cameras.end() && found->second->isRunning())
        showFilterPropertyPages(found->second.get(), parent);
}

int StreamCameraDevice::showFilterPropertyPages(CaptureGraph* graph, const QWidget* owner)
{
    platform::capture::CaptureDevice* filter = graph->captureFilter();
    if (!filter || filter->propertyPages().empty())
        return kResultNoInterface;
    platform::capture::PropertyFrame frame;
    frame.owner = const_cast<QWidget*>(owner);
    frame.caption = graph->deviceName().toStdString();
    frame.device = filter;
    frame.pages = filter->propertyPages();
    platform::capture::showPropertyFrame(frame);
    return kResultOk;
}

// The format dialog is shown while the graph is torn down, and the graph is rebuilt and run again
// whether or not a format was chosen. The capture filter is fetched after the teardown, so
// teardownGraph has to leave it in place. A step that fails ends the sequence there.
void StreamCameraDevice::cameraResolution(const QString& name, const QWidget* parent)
{
    const auto found = cameras.find(name);
    if (found == cameras.end() || !found->second->isRunning() || !found->second->hasStreamConfig())
        return;
    CaptureGraph* graph = found->second.get();
    if (graph->stopGraph() < 0) {
        printSetup("ERROR: Couldn't stop the Preview, preview will be interrupted!\n");
        return;
    }
    if (graph->teardownGraph() < 0) {
        printSetup("ERROR: Couldn't tear down the Graph, preview will be interrupted!\n");
        return;
    }
    platform::capture::PropertyFrame frame;
    frame.owner = const_cast<QWidget*>(parent);
    frame.x = 30;
    frame.y = 30;
    frame.device = graph->captureFilter();
    frame.streamFormat = true;
    frame.pages = {"Stream Format"};
    platform::capture::showPropertyFrame(frame);
    if (graph->buildGraph() < 0) {
        printSetup("ERROR: Couldn't build the Graph, preview will be interrupted!\n");
        return;
    }
    if (graph->runGraph() < 0)
        printSetup("ERROR: Couldn't start the Preview, preview will be interrupted!\n");
}

bool StreamCameraDevice::startCapture(const QString& name, QWidget*)
{
    // stopCapture and a failed set-up take cameras out of the map; enumerating first lets them be
    // started again.
    enumerateDevices();
    const auto found = cameras.find(name);
    if (found == cameras.end() || found->second->isRunning())
        return false;
    CaptureGraph* graph = found->second.get();
    // On failure setupCamera has already removed the camera, so the graph pointer is dangling and
    // must not be used.
    if (setupCamera(name, graph) != kResultOk)
        return false;
    // The times are relative to the clock, so both are reset together. Doing this and the switch
    // of currentCamera under one lock keeps handleSample from counting a frame in between.
    QMutexLocker lock(&mutex);
    graph->frameCount = 0;
    graph->arrivalTimes.clear();
    graph->clock.start();
    currentName = name;
    currentCamera = graph;
    return true;
}

int StreamCameraDevice::setupCamera(const QString& name, CaptureGraph* graph)
{
    printSetup("SETUP: Setting up device %s\n", name.toLocal8Bit().constData());
    // The profile is loaded before the graph is set up and run. Its key joins type and name, as in
    // "WDM Camera-Cam_0".
    settingsStore->load(QStringLiteral("%1-%2").arg(deviceType(), name));
    replaceSettingsPanel();
    int result = graph->setupGraph();
    if (result < 0) {
        printSetup("ERROR: Couldn't initialize  the graph, program will be back!\n");
    } else if ((result = graph->buildGraph()) < 0) {
        printSetup("ERROR: Couldn't creat filter , program will be back!\n");
    } else if ((result = graph->runGraph()) < 0) {
        printSetup("ERROR: Couldn't start preview , program will be back!\n");
    }
    if (result < 0)
        removeCamera(name);
    // Other non-negative results become kResultOk, the one value startCapture accepts.
    return result < 0 ? result : kResultOk;
}

// Each set-up brings a new panel. An earlier panel that the host still shows stays with
// the host; one the host gave back (no parent) is deleted here.
void StreamCameraDevice::replaceSettingsPanel()
{
    if (settingsPanel)
        earlierPanels.push_back(settingsPanel);
    settingsPanel = new DShowSettingWidget(this, nullptr);
    // The new panel is not in this list, so the sweep cannot delete it before the host has taken
    // it.
    earlierPanels.erase(std::remove_if(earlierPanels.begin(), earlierPanels.end(),
                                       [](const QPointer<DShowSettingWidget>& panel) {
                                           if (panel && !panel->parent())
                                               panel->deleteLater();
                                           return !panel || !panel->parent();
                                       }),
                        earlierPanels.end());
}

void StreamCameraDevice::removeCamera(const QString& name)
{
    const auto listed = cameras.find(name);
    if (listed == cameras.end())
        return;
    listed->second->quiesce();
    // Declared outside the locked block, so the graph is destroyed only after the mutex has been
    // released.
    std::unique_ptr<CaptureGraph> removed;
    {
        QMutexLocker lock(&mutex);
        const auto found = cameras.find(name);
        removed = std::move(found->second);
        cameras.erase(found);
        if (currentCamera == removed.get())
            currentCamera = nullptr;
    }
}

// Stopping waits for the streaming threads, which take the mutex for every frame: the
// graphs go quiet first, and are destroyed after the list is emptied under the mutex.
void StreamCameraDevice::releaseAllCameras()
{
    for (auto& camera : cameras)
        camera.second->quiesce();
    std::map<QString, std::unique_ptr<CaptureGraph>> released;
    {
        QMutexLocker lock(&mutex);
        released.swap(cameras);
        currentCamera = nullptr;
    }
    released.clear();
}

// Stops and destroys the graphs of all cameras, whatever name is given; the next scanDevice or
// startCapture enumerates the devices afresh.
bool StreamCameraDevice::stopCapture(const QString&)
{
    releaseAllCameras();
    return true;
}

bool StreamCameraDevice::startRecord(const QString&, const QString&, double)
{
    return false;
}

bool StreamCameraDevice::stopRecord(const QString&)
{
    return false;
}

bool StreamCameraDevice::isOpen(const QString& name)
{
    const auto found = cameras.find(name);
    return found != cameras.end() && found->second->isRunning();
}

// Every device plug-in of the system answers true here.
bool StreamCameraDevice::isRecord(const QString&)
{
    return true;
}

QWidget* StreamCameraDevice::cameraSettingsWidget()
{
    // Null until the first set-up, and again once the panel has been deleted.
    return settingsPanel.data();
}

bool StreamCameraDevice::snapPhoto(const QString& path)
{
    SampleGrabberCallback* frames = nullptr;
    QImage frame;
    {
        QMutexLocker lock(&mutex);
        if (!currentCamera || !currentCamera->frameCallback())
            return false;
        frames = currentCamera->frameCallback();
        // This image only carries the expected size: copyFrame compares it with the newest frame
        // and then replaces it.
        frame = QImage(currentCamera->frameWidth(), currentCamera->frameHeight(), QImage::Format_RGB888);
    }
    // Called after the mutex is released. copyFrame locks the callback's mutex, which sampleCB
    // holds while handleSample takes this one; locking them here in the opposite order could
    // deadlock.
    if (frame.isNull() || !frames->copyFrame(frame))
        return false;
    const QString problem = writeSnapshotFile(frame, path);
    if (problem.isEmpty())
        return true;
    reportSnapshotNotWritten(problem);
    return false;
}

double StreamCameraDevice::fps(const QString& name)
{
    QMutexLocker lock(&mutex);
    const auto found = cameras.find(name);
    // An unknown camera gives 0, while a known one with fewer than two arrival times gives 1.
    if (found == cameras.end())
        return 0.0;
    return frameRate(found->second->arrivalTimes);
}

long StreamCameraDevice::frames(const QString& name)
{
    QMutexLocker lock(&mutex);
    const auto found = cameras.find(name);
    return found == cameras.end() ? 0 : found->second->frameCount;
}

QString StreamCameraDevice::imageType()
{
    return currentSettings().ImageType;
}

QString StreamCameraDevice::cameraName()
{
    QMutexLocker lock(&mutex);
    return currentName;
}

CameraSettings StreamCameraDevice::currentSettings() const
{
    return settingsStore->currentSettings();
}

void StreamCameraDevice::setSettings(const CameraSettings& profile)
{
    settingsStore->setSettings(profile);
}

void StreamCameraDevice::handleSample(CaptureGraph* graph, const std::uint8_t* sample, int stride, QImage& image)
{
    bool current = false;
    {
        QMutexLocker lock(&mutex);
        current = graph == currentCamera;
        if (current) {
            ++graph->frameCount;
            addArrivalTime(graph->arrivalTimes, graph->clock.elapsed());
        }
    }
    // A graph that is not the current camera still gets its frame converted, but the frame is
    // neither counted, post-processed nor emitted.
    if (!current) {
        sampleToFrame(sample, stride, image);
        return;
    }
    // Runs outside the mutex, so fps and frames need not wait for the processing. The settings are
    // a copy, so a change made meanwhile applies to a later frame.
    sampleToProcessedFrame(sample, stride, image, currentSettings());
    // sampleCB still holds its frame mutex here, so a directly connected slot must not call
    // snapPhoto, which waits for that mutex, or stopCapture, which waits for this thread.
    emit updateFrame(image);
}

}  // namespace CameraDevice

void DeviceType(wchar_t* buffer)
{
    // The text has 10 characters and a terminator, so the buffer needs room for 11 wide
    // characters.
    Base::YrBaseStrCpyW(buffer, L"WDM Camera", 11);
}
