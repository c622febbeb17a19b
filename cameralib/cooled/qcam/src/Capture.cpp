// Starting and stopping capture, and the hand-out of finished frames.

#include "Capture.h"

#include <algorithm>
#include <limits>
#include <new>

#include <platform/Clock.h>
#include <qImg/qImg.h>

#include "CameraTable.h"
#include "ExportCall.h"
#include "Readers.h"
#include "Requests.h"
#include "TypeCodes.h"

namespace qcam {

namespace {

void releaseCaptureBuffers(Camera& camera)
{
    camera.rawFrame.release();
    camera.staging.release();
    camera.pipelineWork.release();
    for (FrameSlot& slot : camera.ring->slots) slot.buffer.release();
    camera.ring->reset();
    camera.rawFrameReady = false;
}

void allocateCaptureBuffers(Camera& camera, bool secondRoad)
{
    const std::uint32_t bufferSize = frameBufferSize(camera.type);
    camera.rawFrame.release();
    camera.rawFrame.allocate(currentFraming(camera).rawSize());
    camera.rawFrameReady = false;
    for (FrameSlot& slot : camera.ring->slots)
        if (!slot.buffer) slot.buffer.allocate(bufferSize);
    camera.ring->reset();
    if (secondRoad) {
        camera.staging.release();
        // The live noise filter takes its history from here, each word marked valid by a bit of
        // its own: every capture's history starts empty, whatever the block held before.
        camera.staging.allocateZeroed(camera.depth == kDepth8 ? bufferSize / 3 * 2 : bufferSize / 3 * 4);
    }
}

// Second road: live frames at 8 bits where the type has them, single frames at 16 bits.
void settleSecondRoadDepth(Camera& camera, bool live)
{
    const qCamType type = camera.type;
    if (live) {
        if (supportsDepth8(type) && camera.depth != kDepth8) {
            camera.depth = kDepth8;
            camera.depthChanged = true;
        }
    } else if (type != 0x60100 && type != 0x60500 && type != 0x81400 && camera.depth != kDepth16) {
        camera.depth = kDepth16;
        camera.depthChanged = true;
    }
}

void joinThreads(Camera& camera)
{
    camera.readerThread.join();
    camera.processorThread.join();
}

// Starts the reader and the processor of the camera's road; false when one of them could
// not be started (the active flag of each thread that did not start is cleared).
bool startThreads(Camera& camera, bool firstRoad)
{
    void (*reader)(Camera&) = nullptr;
    void (*processor)(Camera&) = nullptr;
    switch (camera.transport) {
    case QCAM_TRANSPORT_CYUSB:
        reader = firstRoad ? runCyUsbFirstRoadReader : runCyUsbSecondRoadReader;
        processor = firstRoad ? runFirstRoadProcessor : runSecondRoadUsbProcessor;
        break;
    case QCAM_TRANSPORT_WINUSB:
        reader = runWinUsbReader;
        processor = runFirstRoadProcessor;
        break;
    case QCAM_TRANSPORT_GIGE:
        reader = firstRoad ? runGigEFirstRoadReader : runGigESecondRoadReader;
        processor = firstRoad ? runFirstRoadProcessor : runSecondRoadGigEProcessor;
        break;
    }
    if (reader == nullptr) {
        camera.running = false;
        camera.readerActive = false;
        camera.processorActive = false;
        return true;
    }
    // A thread that fails on its way ends the capture: the other one sees it stop, and a stop
    // or a new start finds the camera idle.
    const auto failed = [&camera](std::atomic<bool>& active) {
        return [&camera, &active] {
            camera.running = false;
            active = false;
        };
    };
    if (!camera.readerThread.start([&camera, reader] { reader(camera); }, platform::ThreadPriority::Normal,
                                   failed(camera.readerActive))) {
        camera.readerActive = false;
        camera.processorActive = false;
        return false;
    }
    if (!camera.processorThread.start([&camera, processor] { processor(camera); }, platform::ThreadPriority::Normal,
                                      failed(camera.processorActive))) {
        camera.processorActive = false;
        return false;
    }
    return true;
}

// Ends the capture's threads: running is cleared, a reader waiting in the transport (for
// data, or for a GigE camera's answer) is released (again and again, since it may enter a
// wait just after a release), and both are joined. The caller holds the camera's lock; the
// threads never take it.
void endThreads(Camera& camera)
{
    camera.running = false;
    camera.captureStopped.set();
    camera.rawFrameWake.set();
    const bool usb = camera.transport != QCAM_TRANSPORT_GIGE;
    if (isFamily2(camera.type)) camera.longExposureWait = false;
    else if (usb) cancelExposure(camera);
    releaseUntilEnded(camera, camera.readerActive, usb ? abortRead : abortReplyWait);
    while (camera.processorActive) platform::sleepMs(1);
    joinThreads(camera);
}

// Copies the read slot's frame to the client, mirrored by the flip code.
void copyOut(const Camera& camera, const FrameSlot& slot, std::uint8_t* buffer)
{
    const auto w = static_cast<std::int32_t>(slot.width), h = static_cast<std::int32_t>(slot.height);
    const auto bpp = static_cast<std::int32_t>(slot.bitsPerPixel);
    switch (camera.flip) {
    case 0: blockCopy(buffer, slot.buffer.data(), paddedFrameBytes(slot.width, slot.height, slot.bitsPerPixel)); break;
    case 10: qImgFlip(slot.buffer.data(), w, h, bpp, buffer, 1, 0); break;
    case 20: qImgFlip(slot.buffer.data(), w, h, bpp, buffer, 0, 1); break;
    case 30: qImgFlip(slot.buffer.data(), w, h, bpp, buffer, 1, 1); break;
    default: break;
    }
}

bool wrongLiveSize(const Camera& camera, const FrameSlot& slot)
{
    const std::uint32_t w = camera.liveWidth, h = camera.liveHeight;
    return (w != 0 && w != slot.width) || (h != 0 && h != slot.height);
}

void reportSize(const FrameSlot& slot, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bitsPerPixel)
{
    if (width != nullptr) *width = slot.width;
    if (height != nullptr) *height = slot.height;
    if (bitsPerPixel != nullptr) *bitsPerPixel = slot.bitsPerPixel;
}

// The newest finished frame into the read slot (or the one held for its copy); null when
// there is none.
FrameSlot* takeFrame(Camera& camera)
{
    FrameRing& ring = *camera.ring;
    if (!ring.heldForRead && !ring.take()) return nullptr;
    ring.heldForRead = false;
    FrameSlot& slot = ring.readSlot();
    if (!slot.buffer || slot.width == 0 || slot.height == 0) return nullptr;
    return &slot;
}

}  // namespace

// The frames a start drops and those the single frame averages, the one the camera may be
// inside at the start and one more; each an exposure and a readout at 4 MB/s, a tenth of what
// USB 2 carries; and 10 s for a loaded machine.
std::uint32_t singleFrameBoundMs(const Camera& camera)
{
    constexpr double kSlowestBytesPerMs = 4000.0;
    constexpr double kLongestExposureMs = 1e8;
    constexpr double kLoadedMachineMs = 10000.0;
    const double exposure = std::clamp(double(camera.exposure), 0.0, kLongestExposureMs);
    const double readout = static_cast<double>(currentFraming(camera).rawSize()) / kSlowestBytesPerMs;
    const double frames = framesDroppedAtStart(camera) + secondRoadCountdown(camera) + 2;
    const double bound = frames * (exposure + readout) + kLoadedMachineMs;
    return static_cast<std::uint32_t>(std::min(bound, double(std::numeric_limits<std::uint32_t>::max())));
}

bool beginCapture(Camera& camera, bool live)
{
    if (camera.readerActive || camera.processorActive) return false;
    platform::CriticalSectionLock lock(*camera.lock);
    joinThreads(camera);
    const qCamType type = camera.type;
    // This camera has neither a stream start nor a frame start of its own to deliver by.
    if (type == 0x70000) return false;
    // A camera pulled out, while it captured or (on qCyUsb) since, is reached again once back
    // where it was, and programmed anew; one that is not back captures nothing, which the
    // client can learn.
    if (camera.unplugged || (camera.transport == QCAM_TRANSPORT_CYUSB && !cyUsbReachable(camera))) {
        camera.unplugged = true;
        bindCameraAgain(camera);
    }
    const bool firstRoad = takesFirstRoad(type);
    camera.captureStopped.reset();
    camera.running = true;
    camera.continuous = live;
    // Before the reader counts as active: a silence read then is this capture's.
    resetCameraSilence(camera);
    camera.packetsMissing = 0;
    camera.framesCollected = 0;
    camera.readerActive = true;
    camera.processorActive = true;
    try {
        if (!firstRoad) settleSecondRoadDepth(camera, live);
        allocateCaptureBuffers(camera, !firstRoad);
    } catch (const std::bad_alloc&) {
        camera.running = false;
        camera.readerActive = false;
        camera.processorActive = false;
        releaseCaptureBuffers(camera);
        return false;
    }
    // The buffers (tens of megabytes, slow to come on a loaded machine) are the capture's own
    // work: the camera's silence starts again here, and a USB reader's programming of the
    // camera, however long the camera takes to answer, is its own work too.
    resetCameraSilence(camera);
    camera.programmingCamera = camera.transport != QCAM_TRANSPORT_GIGE;
    // A capture that cannot start both threads ends the one it started and fails.
    if (!startThreads(camera, firstRoad)) {
        endThreads(camera);
        releaseCaptureBuffers(camera);
        return false;
    }
    return true;
}

void stopCapture(Camera& camera)
{
    if (!camera.readerActive && !camera.processorActive && !camera.readerThread.isStarted() &&
        !camera.processorThread.isStarted())
        return;
    platform::CriticalSectionLock lock(*camera.lock);
    endThreads(camera);
    releaseCaptureBuffers(camera);
}

}  // namespace qcam

using namespace qcam;

namespace qcam::api {

uint8_t beginCapture(qCamHandle handle, uint32_t live)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr && qcam::beginCapture(*camera, (live & 0xFF) != 0) ? 1 : 0;
}

void stopCapture(qCamHandle handle)
{
    if (Camera* camera = openCamera(handle)) qcam::stopCapture(*camera);
}

uint8_t getFrame(qCamHandle handle, uint8_t* buffer, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || !camera->ring || (!camera->ring->hasFresh() && !camera->ring->heldForRead)) return 0;
    platform::CriticalSectionLock lock(*camera->lock);
    FrameSlot* slot = takeFrame(*camera);
    if (slot == nullptr) return 0;
    reportSize(*slot, width, height, bitsPerPixel);
    if (camera->continuous) {
        if (wrongLiveSize(*camera, *slot)) return 0;
        if (buffer != nullptr) copyOut(*camera, *slot, buffer);
        return 1;
    }
    if (buffer == nullptr) {
        camera->ring->heldForRead = true;
        return 1;
    }
    copyOut(*camera, *slot, buffer);
    joinThreads(*camera);
    releaseCaptureBuffers(*camera);
    return 1;
}

uint8_t snapshot(qCamHandle handle, uint8_t* buffer, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || !camera->continuous || !camera->ring) return 0;
    camera->snapshotRequest = true;
    if (!camera->ring->hasFresh()) return 0;
    platform::CriticalSectionLock lock(*camera->lock);
    FrameSlot* slot = takeFrame(*camera);
    if (slot == nullptr || wrongLiveSize(*camera, *slot) || !slot->snapshotMark) return 0;
    reportSize(*slot, width, height, bitsPerPixel);
    if (buffer != nullptr) copyOut(*camera, *slot, buffer);
    return 1;
}

}  // namespace qcam::api

uint8_t qCamBeginCapture(qCamHandle handle, uint32_t live)
{
    return exportCall("qCamBeginCapture", uint8_t{0}, [&] { return api::beginCapture(handle, live); });
}

void qCamStopCapture(qCamHandle handle)
{
    exportCall("qCamStopCapture", [&] { api::stopCapture(handle); });
}

uint8_t qCamGetFrame(qCamHandle handle, uint8_t* buffer, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel)
{
    return exportCall("qCamGetFrame", uint8_t{0}, [&] {
        return api::getFrame(handle, buffer, width, height, bitsPerPixel);
    });
}

uint8_t qCamSnapshot(qCamHandle handle, uint8_t* buffer, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel)
{
    return exportCall("qCamSnapshot", uint8_t{0}, [&] {
        return api::snapshot(handle, buffer, width, height, bitsPerPixel);
    });
}
