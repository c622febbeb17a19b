#pragma once

// The readout of a simulated streaming camera: while its source streams, one frame per
// frame period goes into a bulk-in endpoint in slices spread over the period, as a sensor
// reads its rows out, and each frame ends its transfer. Scripted faults change single
// frames on the way.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <platform/Export.h>

namespace platform::usb {

class BulkInEndpoint;
class SimulatedDevice;

// A fault that changes one frame on its way to the host.
struct FrameFault {
    enum class Kind {
        ShortTransfer,  // the transfer ends after `offset` bytes; the rest follows as a new one
        LostData,       // `length` bytes from `offset` are lost
        Silence,        // nothing is sent for `silenceMs` milliseconds before the frame
        Unplug,         // the cable is pulled after `offset` bytes
    };
    Kind kind;
    std::size_t offset = 0;
    std::size_t length = 0;
    std::uint32_t silenceMs = 0;
};

// One frame as its source hands it over: how long its readout takes and what hits it.
struct FrameJob {
    std::chrono::nanoseconds period{0};
    std::vector<FrameFault> faults;
    // The size of a frame the source makes as it is read out: takeFrame leaves `frame` empty
    // and beforeSending fills each part in as it is about to leave, so no memory of the frame
    // is touched before its readout reaches it. 0: takeFrame gave the whole frame.
    std::size_t madeWhileSent = 0;
    // This frame's readout pauses whenever the host has no room for its next bytes, as every
    // frame's does while setWaitsForHost is on.
    bool waitsForHost = false;
};

// The camera side that the streamer reads frames from. Both calls come from the
// streamer's thread; implementations lock their own state.
class PLATFORM_EXPORT FrameSource {
public:
    virtual bool isStreaming() const = 0;
    // Takes the next frame: renders it into `frame` (left empty: nothing to send).
    virtual FrameJob takeFrame(std::vector<std::uint8_t>& frame) = 0;
    // The streamer found the source streaming and is about to send the frame's bytes
    // [from, to): a source may hold its readout here, and one that makes its frame as it
    // reads it out (FrameJob::madeWhileSent) fills those bytes of `frame` in.
    virtual void beforeSending(std::vector<std::uint8_t>& /*frame*/, std::size_t /*from*/, std::size_t /*to*/) {}

protected:
    ~FrameSource() = default;
};

// Owns its thread; the destructor stops and joins it. The device, its endpoint and the
// source must outlive the streamer.
class PLATFORM_EXPORT FrameStreamer {
public:
    FrameStreamer(SimulatedDevice& device, BulkInEndpoint& stream, FrameSource& source);
    ~FrameStreamer();
    FrameStreamer(const FrameStreamer&) = delete;
    FrameStreamer& operator=(const FrameStreamer&) = delete;

    // Stops and joins the thread (also the destructor's first step). An owner that clears its
    // pointer to the streamer stops it first: the thread may read that pointer until it ends.
    void stop();
    // The streaming state may have changed.
    void wake();
    // While set, a frame starts only while the host has a read queued, and its readout pauses
    // whenever the host has no room for the next bytes, where a camera without a frame buffer
    // loses them: outcomes then do not depend on whether the host keeps up with the sensor.
    void setWaitsForHost(bool waits);
    // The camera starts its stream afresh: the frame being sent is abandoned and what waits
    // in the endpoint's FIFO is dropped. When this returns, no byte of the abandoned frame
    // reaches the endpoint any more. A source that restarts its stream calls frameTaken()
    // from takeFrame as it takes a frame, under the lock that also orders its restarts.
    void restartStream();
    // The source takes a new frame: restarts so far belong to earlier frames and do not
    // abandon this one.
    void frameTaken();
    // A frame's bytes are on their way: its readout began and has not ended, whole or given up.
    bool readsOutFrame() const { return readingOut; }

private:
    using Clock = std::chrono::steady_clock;
    void run();
    // False when the streamer is stopping.
    bool sleepUntil(Clock::time_point deadline);
    bool waitForWake();
    bool isStopping();
    // False when the frame was abandoned (streaming stopped, device gone) or stopping.
    bool sendFrame(const FrameJob& job, Clock::time_point start);
    bool sendPaced(std::size_t from, std::size_t to, Clock::time_point start, std::chrono::nanoseconds period);
    // Sends frame bytes [from, to), or the end of the transfer when they are equal.
    bool sendBytes(std::size_t from, std::size_t to);
    // Bytes the endpoint can take without loss, waiting until that is at least `atLeast`;
    // 0 when the frame is abandoned or the streamer stops meanwhile.
    std::size_t roomForHost(std::size_t atLeast);

    SimulatedDevice& device;
    BulkInEndpoint& stream;
    FrameSource& source;
    std::vector<std::uint8_t> frame;  // the frame being sent; used by the thread only
    std::size_t frameSize = 0;        // its whole size, also while it is made as it is sent
    bool frameWaitsForHost = false;   // its readout pauses for the host's room
    std::atomic<bool> waitsForHost{false};
    std::atomic<bool> readingOut{false};
    std::mutex mutex;                 // guards stopping, woken
    std::mutex sendMutex;             // guards restarted; held around each send of frame bytes
    bool restarted = false;           // the frame being sent is abandoned
    std::condition_variable changed;
    bool stopping = false;
    bool woken = false;
    std::thread thread;
};

}  // namespace platform::usb
