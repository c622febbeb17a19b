#pragma once

// The capture thread of one device: reads the adapter, reassembles each frame, processes
// it for the camera type and hands it over; watches the heartbeat. It is the one reader of
// the device's link while it runs (replies go to the device's mailbox).

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <platform/Thread.h>

namespace yrgige {

struct Device;
struct FrameLoop;

// Milliseconds without a heartbeat after which the link counts as lost.
inline constexpr uint64_t kHeartbeatTimeoutMs = 5000;

class CaptureThread {
public:
    explicit CaptureThread(Device& device);
    ~CaptureThread();
    CaptureThread(const CaptureThread&) = delete;
    CaptureThread& operator=(const CaptureThread&) = delete;

    // Starts the thread unless it runs and is not asked to end; false when it cannot start or
    // fails before it reads the link.
    bool start();
    // Asks the thread to end between two frames (a frame in progress is dropped), without
    // waiting: from the frame callback, the thread ends when the callback returns.
    void requestStop();
    // Asks the thread to end and joins it. Waits without the device's operations lock, which
    // the frame callback may take.
    void stop();
    // Holds the thread between two frames, where it reads nothing and holds no lock; false
    // when it has already ended. Waits without the device's operations lock.
    bool pause();
    void resume();
    // False once the thread has ended (after a link loss or a failure) or is asked to end.
    bool isRunning() const { return running && !stopRequested; }

private:
    void run();
    // A run that failed on its way (out of memory, a frame callback that threw) ends as a
    // lost link does: the callback's null frame, no frame for a waiting request, capture
    // stopped.
    void endAfterFailure();
    // Makes the thread the reader of the link, leaving older frames behind; false (the thread
    // ends) for a type without a capture loop.
    bool takeOverLink();
    // Reads the link until the frame is complete, the thread is to leave it or the link is lost.
    void assembleFrame(FrameLoop& loop);
    // Waits while paused (clearing `configured`); false when the thread is to end.
    bool holdWhilePaused(bool& configured);
    bool shouldLeaveFrame() const;

    Device& device;
    platform::Thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> pauseRequested{false};
    std::mutex pauseMutex;  // guards paused and ready
    std::condition_variable pauseChanged;
    bool paused = false;
    bool ready = false;  // the thread reads the link and has dropped the frames that waited
};

// Runs the device's processing of one reassembled frame into its processed-image buffer.
void processFrame(Device& device);

}  // namespace yrgige
