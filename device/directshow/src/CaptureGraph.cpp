/*
 * Takes one listed video device from lookup to streaming and back. setupGraph opens the device and
 * tries the profile's format, buildGraph installs the frame callback and checks for RGB24, and
 * runGraph starts the samples; stopGraph, teardownGraph and the destructor undo this. The filters
 * are bookkeeping: the device does the work, while flags such as grabber and nullRenderer and the
 * names in graphFilters record which steps were reached, and so what is reported on release. The
 * device calls into the callback object through a raw pointer, so it has to be detached before
 * that object is freed.
 */
#include "CaptureGraph.h"

#include <Base/DeviceType.h>

#include "DeviceNames.h"
#include "SampleGrabberCallback.h"
#include "SetupLog.h"
#include "StreamCameraDevice.h"
#include "StreamSettings.h"
#include "SubtypeTable.h"

namespace CameraDevice {

using platform::capture::MediaFormat;

namespace {

const QString kGrabberFilterName = QStringLiteral("Sample Grabber");
const QString kRendererFilterName = QStringLiteral("NullRenderer");

// The pointer from constData lives only as long as the returned array: a temporary in a printSetup
// argument lasts until that call returns, and longer use needs a named variable.
QByteArray local(const QString& text)
{
    return text.toLocal8Bit();
}

}  // namespace

CaptureGraph::CaptureGraph(StreamCameraDevice* graphOwner, const QString& displayName)
    : owner(graphOwner)
    , name(displayName)
{
}

int CaptureGraph::setupGraph()
{
    // Set before anything can fail, so that the destructor also releases and reports a setup that
    // stopped halfway.
    setupStarted = true;
    graphCreated = true;
    if (!findCaptureFilter()) {
        printSetup("ERROR - Could not find specified video device\n");
        return kResultFailed;
    }
    printSetup("SETUP: %s\n", local(name).constData());
    graphFilters.append(name);
    // The layer's devices offer one capture stream and no preview stream of their own.
    printSetup("SETUP: Couldn't find preview pin using SmartTee\n");
    streamConfig = true;
    MediaFormat format;
    if (!captureDevice->currentFormat(format)) {
        printSetup("ERROR: Couldn't getFormat for pAmMediaType!\n");
        return kResultFailed;
    }
    // Must be set before the trial, since setSizeAndSubtype builds its request from a copy of it.
    mediaType = format;
    // A refused profile format is no failure: setup goes on with the format the device already had
    // and still returns kResultOk.
    if (!tryProfileFormat()) {
        printSetup("SETUP: turn to default!\n");
        // setSizeAndSubtype has put the device's format back where it ran; set it again
        // where no trial ran.
        const int subtype = profileFormat(owner->currentSettings()).subtype;
        if (subtype < 0 || subtype >= kSubtypeCount)
            captureDevice->setFormat(*mediaType);
    }
    return kResultOk;
}

bool CaptureGraph::findCaptureFilter()
{
    for (ListedDevice& device : listVideoInputDevices()) {
        if (device.displayName != name)
            continue;
        // The first device with this name decides. If it has no open function or does not open,
        // the search ends in failure and later entries of the same name are not tried.
        captureDevice = device.moniker.open ? device.moniker.open() : nullptr;
        return captureDevice != nullptr;
    }
    return false;
}

bool CaptureGraph::tryProfileFormat()
{
    const ProfileFormat tried = profileFormat(owner->currentSettings());
    // Keeps an index outside the table away from subtypeAt; setupGraph makes the same test to tell
    // whether a trial ran.
    if (tried.subtype < 0 || tried.subtype >= kSubtypeCount) {
        printSetup("SETUP: %s do not support the Media Subtype\n", local(YrBaseProductName()).constData());
        return false;
    }
    printSetup("SETUP: trying format %s @ %i by %i\n", subtypeName(subtypeAt(tried.subtype)), tried.width,
               tried.height);
    if (setSizeAndSubtype(tried.width, tried.height, tried.subtype))
        return true;
    printSetup("SETUP: the camera do not support the Media Subtype or the Resolution");
    return false;
}

bool CaptureGraph::setSizeAndSubtype(int tryWidth, int tryHeight, int subtype)
{
    // Read before the trial so that a refusal can be undone; if it cannot be read, nothing is
    // tried.
    MediaFormat restore;
    if (!captureDevice->currentFormat(restore))
        return false;
    MediaFormat requested = *mediaType;
    requested.width = tryWidth;
    requested.height = tryHeight;
    requested.subtype = subtypeAt(subtype);
    // Three bytes per pixel: 640 by 480 gives 921600.
    requested.sampleSize = static_cast<std::uint32_t>(tryWidth) * static_cast<std::uint32_t>(tryHeight) * 3;
    if (captureDevice->setFormat(requested)) {
        mediaType = requested;
        return true;
    }
    // mediaType has not been touched on this path, so it still holds the format from before the
    // trial.
    captureDevice->setFormat(restore);
    return false;
}

int CaptureGraph::buildGraph()
{
    // Detaches and frees the callback of an earlier build before a new one takes its place.
    disconnectCallback();
    callback = std::make_unique<SampleGrabberCallback>(owner, this);
    MediaFormat format;
    if (!captureDevice || !captureDevice->currentFormat(format)) {
        printSetup("ERROR: Couldn't getFormat for pAmMediaType!\n");
        return kResultFailed;
    }
    // Read back from the device rather than taken from the request, so the buffer and the profile
    // follow the format really in force.
    mediaType = format;
    // Needs the new callback, whose buffer setupSize prepares, and comes before connectCallback so
    // that the first sample finds that buffer ready.
    rememberFormat();
    grabberFilter = true;
    graphFilters.append(kGrabberFilterName);
    grabber = true;
    connectCallback();
    printSetup("SETUP: Capture callback set\n");
    nullRenderer = true;
    graphFilters.append(kRendererFilterName);
    // On failure here both filter names are already listed but downstreamConnected stays false, so
    // removeDownstream skips them; teardownGraph or removeAllFilters takes them out.
    if (!captureDevice->deliversRgb24()) {
        printSetup("ERROR: Could not connect pins - RenderStream()\n");
        return kResultFailed;
    }
    downstreamConnected = true;
    return kResultOk;
}

// The profile in memory names the format last negotiated, when the table knows its subtype.
void CaptureGraph::rememberFormat()
{
    setupSize(mediaType->width, mediaType->height);
    const int subtype = subtypeIndex(mediaType->subtype);
    // An unknown subtype leaves the profile as it was, though the frame size above has been set.
    if (subtype < 0)
        return;
    CameraSettings profile = owner->currentSettings();
    setProfileFormat(profile, {mediaType->width, mediaType->height, subtype});
    owner->setSettings(profile);
}

void CaptureGraph::setupSize(int newWidth, int newHeight)
{
    // The size is fixed until teardownGraph clears the flag; a second call is reported and the
    // first size kept.
    if (frameSizeSet) {
        printSetup("SETUP: Error device size should not be set more than once \n");
        return;
    }
    width = newWidth;
    height = newHeight;
    frameSizeSet = true;
    // Height goes first here, the reverse of setupSize's own order.
    callback->setupBuffer(height, width);
}

void CaptureGraph::connectCallback()
{
    // The lambda holds this bare pointer and does not keep the callback alive, so whoever frees
    // the callback must first detach it from the device.
    SampleGrabberCallback* frames = callback.get();
    captureDevice->setSampleCallback(
        [frames](double time, const platform::capture::Sample& sample) { frames->sampleCB(time, sample); });
}

void CaptureGraph::disconnectCallback()
{
    if (captureDevice)
        captureDevice->setSampleCallback({});
    callback.reset();
}

int CaptureGraph::runGraph()
{
    if (running)
        return kResultOk;
    if (!captureDevice || !captureDevice->run()) {
        // A start that failed may have got partway, so the device is stopped again; running stays
        // false.
        if (captureDevice)
            captureDevice->stop();
        printSetup("Error %x: Cannot run preview graph", static_cast<unsigned>(kResultFailed));
        return kResultFailed;
    }
    running = true;
    return kResultOk;
}

int CaptureGraph::stopGraph()
{
    if (!running)
        return kResultOk;
    // running is set only after the device's run succeeded, which is why there is no null check.
    // If the stop fails it stays true, and a later call tries again.
    if (!captureDevice->stop()) {
        printSetup("Error %x: Cannot stop preview graph", static_cast<unsigned>(kResultFailed));
        return kResultFailed;
    }
    running = false;
    return kResultOk;
}

// Drops the callback, grabber and renderer but keeps the open device and its format, so buildGraph
// can follow without another setupGraph. It does not stop the device; that is stopGraph's part.
int CaptureGraph::teardownGraph()
{
    if (callback && grabber) {
        captureDevice->setSampleCallback({});
        printSetup("SETUP: freeing Grabber Callback\n");
        callback.reset();
        // Lets the next buildGraph set a size and prepare its new callback's buffer.
        frameSizeSet = false;
    }
    if (captureDevice)
        removeDownstream();
    // Repeated here because removeDownstream returns early when the filters were never connected.
    graphFilters.removeAll(kRendererFilterName);
    graphFilters.removeAll(kGrabberFilterName);
    nullRenderer = false;
    grabberFilter = false;
    grabber = false;
    return kResultOk;
}

void CaptureGraph::quiesce()
{
    if (!captureDevice)
        return;
    // Detached first, then stopped. The callback object and running are left as they are; the
    // destructor detaches and stops once more and frees the callback.
    captureDevice->setSampleCallback({});
    captureDevice->stop();
}

// Only connected filters leave the graph with the capture filter's downstream; a grabber
// and renderer that were never connected stay until every filter is removed.
void CaptureGraph::removeDownstream()
{
    if (!downstreamConnected)
        return;
    downstreamConnected = false;
    graphFilters.removeAll(kGrabberFilterName);
    graphFilters.removeAll(kRendererFilterName);
}

void CaptureGraph::removeAllFilters()
{
    // Names leave in the order they were added: the camera first, then the grabber and renderer if
    // they were never connected.
    while (!graphFilters.isEmpty()) {
        const QByteArray filter = local(graphFilters.takeFirst());
        printSetup("SETUP: removing filter %s...\n", filter.constData());
        printSetup("SETUP: filter removed %s  \n", filter.constData());
    }
}

CaptureGraph::~CaptureGraph()
{
    running = false;
    // Without a setupGraph call no device was opened, so the graph goes without a report.
    if (!setupStarted) {
        callback.reset();
        return;
    }
    printSetup("\nSETUP: Disconnecting device %s\n", local(name).constData());
    if (grabber) {
        if (captureDevice)
            captureDevice->setSampleCallback({});
        // Only the report comes here; the object itself is freed near the end, after the device
        // whose lambda points to it.
        printSetup("SETUP: freeing Grabber Callback\n");
    }
    if (captureDevice) {
        // Pause and stop are called whether or not the graph ever ran, and a refusal is reported
        // without ending the release.
        if (!captureDevice->pause())
            printSetup("ERROR - Could not pause pControl\n");
        if (!captureDevice->stop())
            printSetup("ERROR - Could not stop pControl\n");
        removeDownstream();
    }
    if (nullRenderer)
        printSetup("SETUP: freeing Renderer \n");
    if (captureDevice) {
        printSetup("SETUP: freeing Capture Source \n");
        captureDevice.reset();
    }
    if (grabberFilter)
        printSetup("SETUP: freeing Grabber Filter  \n");
    if (grabber)
        printSetup("SETUP: freeing Grabber  \n");
    if (graphCreated)
        printSetup("SETUP: freeing Control   \n");
    if (streamConfig)
        printSetup("SETUP: freeing Stream  \n");
    if (mediaType)
        printSetup("SETUP: freeing Media Type  \n");
    if (graphCreated) {
        removeAllFilters();
        printSetup("SETUP: freeing Capture Graph \n");
        printSetup("SETUP: freeing Main Graph \n");
    }
    callback.reset();
    printSetup("SETUP: Device %i disconnected and freed\n\n", deviceNumber);
}

}  // namespace CameraDevice
