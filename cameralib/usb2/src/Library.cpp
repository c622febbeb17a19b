/*
 * Streams frames through two threads: one reads them from the camera, the other hands them to the
 * frame callback. Three buffers go round by swapping pointers, so a frame isn't copied between the
 * threads, and a slow callback skips to the newest one instead of holding up the capture. play()
 * needs a camera and all three buffers in place; stop() ends both loops and joins them, and must
 * come before either is taken away.
 */
#include "Library.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace tqvorere {

namespace {

// A capture loop whose device is gone would otherwise spin without pause.
constexpr auto kPauseAfterFailedRead = std::chrono::milliseconds(10);
constexpr auto kCallbackPoll = std::chrono::milliseconds(10);

std::unique_ptr<uint8_t[]> zeroedBuffer(size_t size)
{
    // A failed allocation gives null instead of an exception, which allocateBuffers() turns into
    // false.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (buffer)
        std::memset(buffer.get(), 0, size);
    return buffer;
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

void Library::setCamera(std::unique_ptr<CommUsb> camera)
{
    std::lock_guard<std::mutex> lock(slotMutex);
    owner = std::move(camera);
    slot = owner.get();
}

std::unique_ptr<CommUsb> Library::takeCamera()
{
    std::lock_guard<std::mutex> lock(slotMutex);
    slot = nullptr;
    return std::move(owner);
}

bool Library::allocateBuffers(int width, int height)
{
    freeBuffers();
    const size_t size = rawFrameBufferBytes(width, height);
    captureBuffer = zeroedBuffer(size);
    sharedBuffer = zeroedBuffer(size);
    deliveryBuffer = zeroedBuffer(size);
    newFrame = false;
    return captureBuffer && sharedBuffer && deliveryBuffer;
}

void Library::freeBuffers()
{
    captureBuffer.reset();
    sharedBuffer.reset();
    deliveryBuffer.reset();
}

int Library::play()
{
    if (isStreaming() || camera() == nullptr || !captureBuffer || !sharedBuffer || !deliveryBuffer)
        return CAMERA_REFUSED;
    // Set before the threads start, since both loops test it and would end at once.
    streamState = kStreaming;
    // A loop that fails on its way stops the stream, and the other loop ends with it.
    const auto failed = [this] {
        streamState = kStopped;
        std::lock_guard<std::mutex> lock(exchangeMutex);
        frameArrived.notify_all();
    };
    const auto callbackFailed = [this, failed] {
        callbackThreadId = std::thread::id();
        failed();
    };
    if (!captureThread.start([this] { captureLoop(); }, platform::ThreadPriority::Normal, failed) ||
        !callbackThread.start([this] { callbackLoop(); }, platform::ThreadPriority::Normal, callbackFailed)) {
        stop();
        return CAMERA_FAILED;
    }
    return CAMERA_OK;
}

bool Library::stop()
{
    const bool wasStreaming = streamState.exchange(kStopped) == kStreaming;
    {
        // Taking the lock means the callback loop has either seen the new state or is already
        // waiting, so the wake-up isn't lost.
        std::lock_guard<std::mutex> lock(exchangeMutex);
        frameArrived.notify_all();
    }
    captureThread.join();
    callbackThread.join();
    return wasStreaming;
}

bool Library::hasBuffers() const
{
    // The callback thread swaps the delivery buffer while it streams.
    std::lock_guard<std::mutex> lock(exchangeMutex);
    return deliveryBuffer != nullptr;
}

// Publishing swaps even when the last frame wasn't fetched; that frame's buffer then returns to
// the capture loop and is overwritten. Fetching swaps only when newFrame is set, and clears it so
// that no frame is delivered twice.
bool Library::exchange(std::unique_ptr<uint8_t[]>& own, bool publish)
{
    std::lock_guard<std::mutex> lock(exchangeMutex);
    const bool swapped = publish || newFrame;
    if (swapped)
        own.swap(sharedBuffer);
    newFrame = publish;
    if (publish)
        frameArrived.notify_all();
    return swapped;
}

void Library::captureLoop()
{
    // Read once, so the camera must stay in place until this thread is joined.
    CommUsb* cam = camera();
    while (streamState.load() != kStopped) {
        const int result = cam->driver.readFrame(captureBuffer.get());
        if (result == 1)
            exchange(captureBuffer, true);
        else if (result < 0)
            std::this_thread::sleep_for(kPauseAfterFailedRead);
    }
}

void Library::callbackLoop()
{
    callbackThreadId = std::this_thread::get_id();
    while (streamState.load() == kStreaming) {
        if (exchange(deliveryBuffer, false)) {
            // Loaded once, so that clearing the callback between the test and the call can't lead
            // to a call through null.
            if (CameraFrameCallback cb = callback.load())
                cb(deliveryBuffer.get());
            continue;
        }
        std::unique_lock<std::mutex> lock(exchangeMutex);
        frameArrived.wait_for(lock, kCallbackPoll,
                              [this] { return newFrame || streamState.load() != kStreaming; });
    }
    callbackThreadId = std::thread::id();
}

}  // namespace tqvorere
