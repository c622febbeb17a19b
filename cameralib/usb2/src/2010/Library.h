#pragma once

#include "CamUsb.h"
#include "Pipeline.h"

#include <platform/Thread.h>
#include <platform/Window.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tqvorere2010 {

enum StreamState : int { kStreaming = 0, kPaused = 1, kStopped = 2 };

struct FreeBlock {
    void operator()(std::uint8_t* block) const { std::free(block); }
};
// A frame buffer from malloc or calloc.
using FrameBuffer = std::unique_ptr<std::uint8_t[], FreeBlock>;

// The library-wide state: the camera slot, the frame buffers the capture and callback
// threads exchange, the snapshot of the newest raw frame, and the threads.
//
// Two locks, as in the 2012 form: lifecycleMutex serialises the calls that create, start,
// stop or delete the camera and its threads, and the stills (only they change the slot);
// slotMutex is held by every other call while it uses the camera, and by the slot changes.
// Threads are joined holding neither lock that a frame callback may take: lifecycle calls
// are refused inside the callback, and slotMutex is never held while joining.
class Library {
public:
    static Library& instance();

    std::recursive_mutex lifecycleMutex;
    std::mutex slotMutex;

    CamUsb* camera() const { return slot.load(); }
    // Whether the caller runs inside the client's frame callback: it is the callback thread,
    // or the thread that processes a still while it calls the callback.
    bool inFrameCallback() const;
    // CameraInit's steps after the message window: 1, -1 or -2.
    int init(FrameCallback callback, int mode, platform::WindowHandle display, platform::WindowHandle messages);
    void release();

    int state() const { return streamState.load(); }
    // 1; 0 when already streaming or without a camera and its buffers; -1 when a thread
    // cannot be started (nothing is left running).
    int play();
    bool pause();
    // Ends the threads, whatever the state (a read error leaves them ending by themselves);
    // false when the state was stopped already.
    bool stop();

    // Stills and copies (Stills.cpp).
    int captureFile(const char* path, int flags, int quality);
    int saveCurrentImage(const char* path, int flags, int quality);
    int copyNewestFrame(unsigned char* destination);

    std::atomic<int> videoMessage{0};
    std::atomic<int> displayEnabled{1};
    std::atomic<platform::WindowHandle> messageWindow{nullptr};

    FrameGeometry geometry() const;

private:
    Library() = default;
    ~Library();

    void setCamera(std::unique_ptr<CamUsb> camera);
    std::unique_ptr<CamUsb> takeCamera();
    bool exchange(FrameBuffer& own, bool publish);
    void captureLoop();
    void callbackLoop();
    void joinThreads();
    void freeBuffers();
    void postFrameRead(int result);
    // Calls the client's frame callback, if any, marking the thread as inside it.
    void callClient(CamUsb& cam, std::uint8_t* frame, int stage);
    // The pipeline on a raw frame into `bgr`, calling the client's callback with both
    // stages; one caller at a time.
    void process(std::uint8_t* raw, std::uint8_t* bgr);
    void processLive();
    // The live image buffer for the current mode; null when it cannot be allocated.
    std::uint8_t* liveImage();
    void autoExposureStep(const std::uint8_t* bgr);
    void display(std::uint8_t* bgr);
    // A copy of the newest raw frame (`bytes` of it) taken whole.
    void copySnapshot(std::uint8_t* destination, std::size_t bytes);
    // The raw path: de-interleaved, cropped and binned; `bytes` of samples result.
    void rawPath(std::uint8_t* work, const FrameGeometry& frame, std::size_t& bytes);
    int writeStill(std::uint8_t* raw, const char* path, int flags, int quality);

    std::unique_ptr<CamUsb> owner;
    std::atomic<CamUsb*> slot{nullptr};
    std::atomic<int> streamState{kStopped};

    std::size_t bufferBytes = 0;
    FrameBuffer captureBuffer, sharedBuffer, callbackBuffer;
    std::mutex exchangeMutex;  // guards sharedBuffer, newFrame
    std::condition_variable stateChanged;
    bool newFrame = false;
    std::mutex snapshotMutex;  // guards snapshotBuffer's contents
    std::unique_ptr<std::uint8_t[]> snapshotBuffer;

    std::mutex processMutex;  // guards liveRgb, scratch and the pipeline's one-shot requests
    std::unique_ptr<std::uint8_t[]> liveRgb;
    std::size_t liveRgbBytes = 0;
    std::vector<std::uint8_t> scratch;

    platform::Thread captureThread;
    platform::Thread callbackThread;
    std::atomic<std::thread::id> callbackThreadId{};
    std::atomic<std::thread::id> stillThreadId{};  // stills run one at a time
};

}  // namespace tqvorere2010
