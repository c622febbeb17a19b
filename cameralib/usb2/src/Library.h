#pragma once

#include "CommUsb.h"

#include <tqvorere/CameraApi.h>

#include <platform/Thread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tqvorere {

constexpr uint8_t kStreaming = 0;
constexpr uint8_t kStopped = 2;

// The library-wide state: the camera slot, the three frame buffers that the capture and
// callback threads exchange, and the threads themselves.
class Library {
public:
    static Library& instance();

    // Serialises the calls that create, replace or delete the camera and its threads.
    std::recursive_mutex lifecycleMutex;

    CommUsb* camera() const { return slot.load(); }
    void setCamera(std::unique_ptr<CommUsb> camera);
    std::unique_ptr<CommUsb> takeCamera();

    bool allocateBuffers(int width, int height);
    void freeBuffers();
    bool hasBuffers() const { return deliveryBuffer != nullptr; }
    const uint8_t* newestDelivered() const { return deliveryBuffer.get(); }

    bool isStreaming() const { return streamState.load() == kStreaming; }
    // False when already streaming or no camera is initialised.
    bool play();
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
    std::mutex exchangeMutex;  // guards sharedBuffer, newFrame
    std::condition_variable frameArrived;
    bool newFrame = false;

    platform::Thread captureThread;
    platform::Thread callbackThread;
};

}  // namespace tqvorere
