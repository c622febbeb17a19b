#pragma once

#include "CamUsb.h"
#include "Pipeline.h"

#include <platform/Thread.h>
#include <platform/Window.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tqvorere2010 {

enum StreamState : int { kStreaming = 0, kPaused = 1, kStopped = 2 };

// The library-wide state: the camera slot, the frame buffers the capture and callback
// threads exchange, the snapshot of the newest raw frame, and the threads.
class Library {
public:
    static Library& instance();

    // Serialises the exports that create, start, stop or delete the camera and its threads.
    std::recursive_mutex lifecycleMutex;

    CamUsb* camera() const { return slot.load(); }
    // CameraInit's steps after the message window: 1, -1 or -2.
    int init(FrameCallback callback, int mode, platform::WindowHandle display, platform::WindowHandle messages);
    void release();

    int state() const { return streamState.load(); }
    bool play();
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

    bool exchange(std::unique_ptr<std::uint8_t[]>& own, bool publish);
    void captureLoop();
    void callbackLoop();
    void joinThreads();
    void freeBuffers();
    void postFrameRead(int result);
    // The pipeline on a raw frame into `bgr`, calling the client's callback with both
    // stages; one caller at a time.
    void process(std::uint8_t* raw, std::uint8_t* bgr);
    void processLive();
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
    std::unique_ptr<std::uint8_t[]> captureBuffer, sharedBuffer, callbackBuffer;
    std::mutex exchangeMutex;  // guards sharedBuffer, newFrame
    std::condition_variable stateChanged;
    bool newFrame = false;
    std::mutex snapshotMutex;  // guards snapshotBuffer's contents
    std::unique_ptr<std::uint8_t[]> snapshotBuffer;

    std::mutex processMutex;  // guards liveRgb, scratch and the pipeline's one-shot requests
    std::vector<std::uint8_t> liveRgb;
    std::vector<std::uint8_t> scratch;

    platform::Thread captureThread;
    platform::Thread callbackThread;
};

}  // namespace tqvorere2010
