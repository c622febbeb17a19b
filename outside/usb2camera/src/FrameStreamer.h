#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace outside::usb2 {

class Firmware;
struct FrameJob;

// The camera's readout: while the firmware streams, renders one frame per frame period
// and sends it into the bulk-in endpoint in slices spread over the period, as a sensor
// reads its rows out; a frame ends its transfer. Owns its thread; the destructor stops
// and joins it.
class FrameStreamer {
public:
    explicit FrameStreamer(Firmware& firmware);
    ~FrameStreamer();
    FrameStreamer(const FrameStreamer&) = delete;
    FrameStreamer& operator=(const FrameStreamer&) = delete;

    // The streaming state may have changed.
    void wake();

private:
    using Clock = std::chrono::steady_clock;
    void run();
    // False when the streamer is stopping.
    bool sleepUntil(Clock::time_point deadline);
    bool waitForWake();
    // False when the frame was abandoned (streaming stopped, device gone) or stopping.
    bool sendFrame(const FrameJob& job, Clock::time_point start);
    bool sendPaced(std::size_t from, std::size_t to, Clock::time_point start, std::chrono::nanoseconds period);

    Firmware& firmware;
    std::vector<std::uint8_t> frame;  // the frame being sent; used by the thread only
    std::mutex mutex;                 // guards stopping, woken
    std::condition_variable changed;
    bool stopping = false;
    bool woken = false;
    std::thread thread;
};

}  // namespace outside::usb2
