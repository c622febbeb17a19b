/*
 * Runs the stream of the one camera on two threads. The capture thread reads raw frames and
 * publishes them in a shared buffer; the callback thread takes the newest, keeps a raw snapshot of
 * it, then processes and displays it. Buffers change hands by pointer swap under exchangeMutex,
 * and the atomic stream state tells both loops when to wait or end. init() must come before
 * play(), and stop() joins both threads before the camera or the buffers are released.
 */
#include "Library.h"

#include "ActiveModel.h"
#include "Messages.h"

#include <platform/ExportBarrier.h>
#include <platform/Preview.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tqvorere2010 {

namespace {

// The longest waits before a loop looks at the state again, even if no notification reached it.
constexpr auto kCapturePausedPoll = std::chrono::milliseconds(10);
constexpr auto kCallbackPausedPoll = std::chrono::milliseconds(100);
constexpr auto kCallbackPoll = std::chrono::milliseconds(1);
constexpr std::size_t kBufferSlack = 512;

// Fresh pages come zeroed from the system: no pass over 10 MB per buffer at every start.
FrameBuffer zeroedBuffer(std::size_t size)
{
    // Memory from calloc must go back through free, not delete[]. A failed allocation gives null,
    // which init() checks.
    return FrameBuffer(static_cast<std::uint8_t*>(std::calloc(size, 1)));
}

// The largest raw frame of the model: its most rows, two bytes per sample.
std::size_t frameBufferBytes(const CameraModel& model)
{
    // Sized for the largest mode, so a change of data width needs no new buffers. With lines of
    // 1000 samples and at most 800 rows the result is 2 * 1000 * 800 + 512 = 1600512 bytes.
    int rows = model.otherMode.rowsSent;
    for (int m = 0; m < model.modeCount; ++m)
        rows = std::max(rows, model.modes[static_cast<std::size_t>(m)].rowsSent);
    return 2 * static_cast<std::size_t>(model.lineWidth) * static_cast<std::size_t>(rows) + kBufferSlack;
}

}  // namespace

Library& Library::instance()
{
    static Library library;
    return library;
}

Library::~Library()
{
    stop();
}

// True on the callback thread while its loop runs, and on another thread only while callClient has
// it inside the client's callback.
bool Library::inFrameCallback() const
{
    const std::thread::id self = std::this_thread::get_id();
    return self == callbackThreadId.load() || self == stillThreadId.load();
}

void Library::callClient(CamUsb& cam, std::uint8_t* frame, int stage)
{
    FrameCallback callback = cam.frameCallback.load();
    if (callback == nullptr) return;
    const std::thread::id self = std::this_thread::get_id();
    const bool stillThread = self != callbackThreadId.load();
    // Marks a thread other than the callback thread for the time of the call, so that
    // inFrameCallback() recognises it.
    if (stillThread) stillThreadId = self;
    callback(frame, stage);
    if (stillThread) stillThreadId = std::thread::id();
}

void Library::setCamera(std::unique_ptr<CamUsb> camera)
{
    std::lock_guard<std::mutex> lock(slotMutex);
    owner = std::move(camera);
    slot = owner.get();
}

// Ownership passes to the caller, so the camera is destroyed outside slotMutex.
std::unique_ptr<CamUsb> Library::takeCamera()
{
    std::lock_guard<std::mutex> lock(slotMutex);
    slot = nullptr;
    return std::move(owner);
}

// Without a camera the result is a default FrameGeometry.
FrameGeometry Library::geometry() const
{
    FrameGeometry frame;
    if (CamUsb* cam = camera()) {
        frame.lineWidth = cam->model.lineWidth;
        frame.mode = cam->geometry;
        frame.wide = cam->wideData.load() != 0;
    }
    return frame;
}

int Library::init(FrameCallback callback, int mode, platform::WindowHandle display, platform::WindowHandle messages)
{
    messageWindow = messages;
    // An earlier camera is ended first, with its settings saved, before a new one is opened.
    release();
    std::unique_ptr<CamUsb> cam;
    try {
        cam = std::make_unique<CamUsb>(activeModel());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (!cam->start(mode, callback)) return -1;
    setCamera(std::move(cam));
    bufferBytes = frameBufferBytes(camera()->model);
    captureBuffer = zeroedBuffer(bufferBytes);
    sharedBuffer = zeroedBuffer(bufferBytes);
    callbackBuffer = zeroedBuffer(bufferBytes);
    snapshotBuffer.reset(new (std::nothrow) std::uint8_t[bufferBytes]);
    if (!captureBuffer || !sharedBuffer || !callbackBuffer || !snapshotBuffer) {
        tqvorere::showMessage("Failed to create buffers to display the image", "Error", tqvorere::MessageIcon::Error);
        return -2;
    }
    camera()->displayWindow = display;
    newFrame = false;
    displayEnabled = 1;
    streamState = kStopped;
    return 1;
}

// Streaming ends first, so that no thread works on what is released.
void Library::release()
{
    stop();
    if (std::unique_ptr<CamUsb> cam = takeCamera()) {
        // Settings are saved and the stream is switched off while the camera object still exists;
        // it is destroyed at the end of this block.
        cam->saveTeam(cam->currentTeam.load());
        cam->driver.control(kRequestStream, kStreamOff, kStreamIndex);
    }
    freeBuffers();
}

void Library::freeBuffers()
{
    captureBuffer.reset();
    sharedBuffer.reset();
    callbackBuffer.reset();
    snapshotBuffer.reset();
    liveRgb.reset();
    liveRgbBytes = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<std::uint8_t>().swap(scratch);
}

int Library::play()
{
    if (streamState.load() == kStreaming) return kRefused;
    // Paused threads are still alive, so resuming only changes the state and wakes them.
    if (streamState.load() == kPaused) {
        streamState = kStreaming;
        stateChanged.notify_all();
        return kOk;
    }
    CamUsb* cam = camera();
    if (cam == nullptr || !captureBuffer || !sharedBuffer || !callbackBuffer || !snapshotBuffer) return kRefused;
    // Threads that ended by themselves after a read error are joined before new ones start.
    joinThreads();
    // stop() leaves reads cancelled; without this the first read would give -1 and end the new
    // stream.
    cam->driver.cancelReads(false);
    newFrame = false;
    streamState = kStreaming;
    // A loop that fails on its way stops the stream, as a read error does, and the other
    // loop ends with it.
    const auto failed = [this] {
        streamState = kStopped;
        std::lock_guard<std::mutex> lock(exchangeMutex);
        stateChanged.notify_all();
    };
    const auto callbackFailed = [this, failed] {
        // The loop did not reach its last line, so the id is cleared here; a later thread could
        // get the same id and be taken for the callback thread.
        callbackThreadId = std::thread::id();
        failed();
    };
    if (!captureThread.start([this] { captureLoop(); }, platform::ThreadPriority::Normal, failed) ||
        !callbackThread.start([this] { callbackLoop(); }, platform::ThreadPriority::Normal, callbackFailed)) {
        // Also ends the capture thread when only the callback thread failed to start.
        stop();
        return kFailed;
    }
    return kOk;
}

bool Library::pause()
{
    int expected = kStreaming;
    if (streamState.load() == kStopped) return false;
    // Succeeds only from kStreaming, so a stop that comes in between is not overwritten with
    // kPaused.
    streamState.compare_exchange_strong(expected, kPaused);
    return true;
}

bool Library::stop()
{
    const bool wasRunning = streamState.exchange(kStopped) != kStopped;
    // Ends a read in progress, which waits without limit and could otherwise block the join.
    if (CamUsb* cam = camera()) cam->driver.cancelReads(true);
    {
        // With the lock held, a loop cannot miss the notification between its check and its wait.
        std::lock_guard<std::mutex> lock(exchangeMutex);
        stateChanged.notify_all();
    }
    joinThreads();
    return wasRunning;
}

void Library::joinThreads()
{
    captureThread.join();
    callbackThread.join();
}

// Swaps pointers instead of copying pixels. Publishing swaps even if the last frame was not taken:
// when A and then B are published before the callback thread looks, it gets B, and A's buffer
// returns to the capture thread to be overwritten. Taking swaps only if a new frame waits, and
// clears newFrame.
bool Library::exchange(FrameBuffer& own, bool publish)
{
    std::lock_guard<std::mutex> lock(exchangeMutex);
    const bool swapped = publish || newFrame;
    if (swapped) own.swap(sharedBuffer);
    newFrame = publish;
    if (publish) stateChanged.notify_all();
    return swapped;
}

void Library::postFrameRead(int result)
{
    platform::postMessage(messageWindow.load(), static_cast<std::uint32_t>(videoMessage.load()), 0, result);
}

void Library::captureLoop()
{
    CamUsb* cam = camera();
    while (streamState.load() != kStopped) {
        if (streamState.load() == kPaused) {
            std::unique_lock<std::mutex> lock(exchangeMutex);
            stateChanged.wait_for(lock, kCapturePausedPoll, [this] { return streamState.load() != kPaused; });
            continue;
        }
        const int result = cam->driver.readFrame(captureBuffer.get());
        // A read cancelled by stop() gives -1 too; leaving here keeps it from being posted as a
        // device failure.
        if (streamState.load() == kStopped) break;
        if (result == 1) {
            exchange(captureBuffer, true);
            postFrameRead(1);
        } else if (result == 0) {
            // Nothing is published, so the next read overwrites the incomplete frame.
            postFrameRead(0);
        } else {
            postFrameRead(-1);
            // The loop ends the stream itself but cannot join its own thread; the next play() or
            // stop() does that.
            streamState = kStopped;
            std::lock_guard<std::mutex> lock(exchangeMutex);
            stateChanged.notify_all();
        }
    }
}

void Library::callbackLoop()
{
    callbackThreadId = std::this_thread::get_id();
    while (streamState.load() != kStopped) {
        std::unique_lock<std::mutex> lock(exchangeMutex);
        if (streamState.load() == kPaused) {
            stateChanged.wait_for(lock, kCallbackPausedPoll, [this] { return streamState.load() != kPaused; });
            continue;
        }
        if (!newFrame) {
            stateChanged.wait_for(lock, kCallbackPoll, [this] { return newFrame || streamState.load() != kStreaming; });
            continue;
        }
        // exchange() locks the same mutex, which is not recursive, so it must be released first.
        lock.unlock();
        if (!exchange(callbackBuffer, false)) continue;
        {
            // Copied before the display check, so the snapshot stays current with the display off.
            std::lock_guard<std::mutex> snapshotLock(snapshotMutex);
            std::memcpy(snapshotBuffer.get(), callbackBuffer.get(), geometry().rawBytes());
        }
        if (displayEnabled.load() == 0) continue;
        try {
            processLive();
        } catch (const std::exception& error) {
            platform::logExportFailure("live frame dropped", error.what());
        }
    }
    callbackThreadId = std::thread::id();
}

void Library::copySnapshot(std::uint8_t* destination, std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(snapshotMutex);
    // The smaller size keeps a larger request within the snapshot buffer.
    std::memcpy(destination, snapshotBuffer.get(), std::min(bytes, bufferBytes));
}

// A frame whose image buffer cannot be allocated is dropped.
void Library::processLive()
{
    CamUsb* cam = camera();
    std::lock_guard<std::mutex> lock(processMutex);
    std::uint8_t* image = liveImage();
    if (image == nullptr) return;
    process(callbackBuffer.get(), image);
    // Auto exposure comes before display(), which reverses the rows of this same image in place.
    if (cam->autoExposure.load() != 0) autoExposureStep(image);
    display(image);
}

std::uint8_t* Library::liveImage()
{
    const FrameGeometry frame = geometry();
    const std::size_t bytes = static_cast<std::size_t>(frame.mode.outputWidth) * frame.mode.outputHeight * 3;
    if (bytes != liveRgbBytes) {
        liveRgb.reset(new (std::nothrow) std::uint8_t[bytes]);
        // A failed allocation records 0, so the next frame tries again. An output of 640 by 480
        // needs 640 * 480 * 3 = 921600 bytes.
        liveRgbBytes = liveRgb ? bytes : 0;
    }
    return liveRgb.get();
}

void Library::display(std::uint8_t* bgr)
{
    CamUsb* cam = camera();
    if (cam->displayWindow == nullptr) return;
    const int width = cam->geometry.outputWidth, height = cam->geometry.outputHeight;
    reverseRows(bgr, width, height);
    platform::drawPreviewImage(cam->displayWindow, width, height, 24, bgr, {0, 0, -1, -1}, width, height);
}

}  // namespace tqvorere2010
