#pragma once

#include "CommUsb.h"

#include <tqvorere/CameraApi.h>

#include <platform/Thread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace tqvorere {

constexpr uint8_t kStreaming = 0;
constexpr uint8_t kStopped = 2;

// The library-wide state: the camera slot, the three frame buffers that the capture and
// callback threads exchange, and the threads themselves.
//
// Two locks: lifecycleMutex serialises the calls that create, replace or delete the camera
// and start or end its threads (only they change the slot, so they may use the camera
// freely); slotMutex is held by every other call while it uses the camera, and by the slot
// changes, so no such call sees the camera deleted under it. Threads are joined holding
// neither lock that the callback thread may take: lifecycle calls are refused on the
// callback thread, and slotMutex is never held while joining.
class Library {
public:
    static Library& instance();

    std::recursive_mutex lifecycleMutex;
    std::mutex slotMutex;

    CommUsb* camera() const { return slot.load(); }
    // Both under lifecycleMutex; they take slotMutex themselves.
    void setCamera(std::unique_ptr<CommUsb> camera);
    std::unique_ptr<CommUsb> takeCamera();

    // Whether the caller is the callback thread, the only one that calls the frame callback.
    bool inFrameCallback() const { return callbackThreadId.load() == std::this_thread::get_id(); }

    bool allocateBuffers(int width, int height);
    void freeBuffers();
    bool hasBuffers() const;
    const uint8_t* newestDelivered() const { return deliveryBuffer.get(); }

    bool isStreaming() const { return streamState.load() == kStreaming; }
    // CAMERA_OK; CAMERA_REFUSED when already streaming or no camera is initialised;
    // CAMERA_FAILED when a thread cannot be started (nothing is left running).
    int play();
    // Ends and joins both threads; false when it was not streaming.
    bool stop();

    std::atomic<CameraFrameCallback> callback{nullptr};
    std::atomic<void*> messageWindow{nullptr};
    std::atomic<int> videoMessage{0};
    std::mutex pendingMutex;  // guards pendingRoi
    Rect16 pendingRoi{360, 272, 640, 480};

private:
    Library() = default;
    ~Library();

    // Swaps `own` with the shared buffer when publishing or when a new frame waits there.
    bool exchange(std::unique_ptr<uint8_t[]>& own, bool publish);
    void captureLoop();
    void callbackLoop();

    std::unique_ptr<CommUsb> owner;
    std::atomic<CommUsb*> slot{nullptr};
    std::atomic<uint8_t> streamState{kStopped};

    std::unique_ptr<uint8_t[]> captureBuffer, sharedBuffer, deliveryBuffer;
    mutable std::mutex exchangeMutex;  // guards sharedBuffer, newFrame and the swaps of deliveryBuffer
    std::condition_variable frameArrived;
    bool newFrame = false;

    platform::Thread captureThread;
    platform::Thread callbackThread;
    std::atomic<std::thread::id> callbackThreadId{};
};

}  // namespace tqvorere
