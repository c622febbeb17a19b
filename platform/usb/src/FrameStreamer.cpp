#include <platform/usb/FrameStreamer.h>

#include <algorithm>

#include <platform/usb/SimulatedDevice.h>

namespace platform::usb {

namespace {

// Bytes sent at once: a few sensor rows, well below one read of a host.
constexpr std::size_t kSliceBytes = 32 * 1024;
// How long a camera that waits for the host sleeps before it looks again whether it stops
// or the frame was abandoned.
constexpr std::chrono::milliseconds kHostWaitStep{20};

}  // namespace

FrameStreamer::FrameStreamer(SimulatedDevice& device, BulkInEndpoint& stream, FrameSource& source)
    : device(device), stream(stream), source(source), thread([this] { run(); })
{
}

FrameStreamer::~FrameStreamer()
{
    stop();
}

void FrameStreamer::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

void FrameStreamer::wake()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        woken = true;
    }
    changed.notify_all();
}

void FrameStreamer::setWaitsForHost(bool waits)
{
    waitsForHost = waits;
}

void FrameStreamer::restartStream()
{
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        restarted = true;
        stream.clearFifo();
    }
    wake();
}

void FrameStreamer::frameTaken()
{
    std::lock_guard<std::mutex> lock(sendMutex);
    restarted = false;
}

bool FrameStreamer::sleepUntil(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (Clock::now() < deadline) changed.wait_until(lock, deadline, [this] { return stopping; });
    return !stopping;
}

bool FrameStreamer::isStopping()
{
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
}

bool FrameStreamer::waitForWake()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return stopping || woken; });
    woken = false;
    return !stopping;
}

void FrameStreamer::run()
{
    Clock::time_point frameStart = Clock::now();
    for (;;) {
        if (!source.isStreaming()) {
            if (!waitForWake()) return;
            frameStart = Clock::now();
            continue;
        }
        // A frame held back from a host that reads no more would reach it, when it reads
        // again, with the settings of long ago.
        if (waitsForHost && !stream.waitForRead(kHostWaitStep)) {
            if (isStopping()) return;
            frameStart = Clock::now();
            continue;
        }
        const FrameJob job = source.takeFrame(frame);
        for (const FrameFault& fault : job.faults) {
            if (fault.kind != FrameFault::Kind::Silence) continue;
            if (!sleepUntil(Clock::now() + std::chrono::milliseconds(fault.silenceMs))) return;
            frameStart = Clock::now();
        }
        frameSize = job.madeWhileSent != 0 ? job.madeWhileSent : frame.size();
        if (job.madeWhileSent != 0) frame.reserve(frameSize);
        frameWaitsForHost = job.waitsForHost;
        readingOut = frameSize != 0;
        const bool sent = sendFrame(job, frameStart);
        readingOut = false;
        if (!sent) {
            if (isStopping()) return;
            // A camera stopped or started afresh mid-frame reads its next frame out once its
            // stream is on, not when the abandoned readout would have ended; one that is gone
            // keeps its pace.
            if (device.isConnected()) {
                frameStart = Clock::now();
                continue;
            }
        }
        frameStart = std::max(frameStart + job.period, Clock::now());
        if (!sleepUntil(frameStart)) return;
    }
}

bool FrameStreamer::sendFrame(const FrameJob& job, Clock::time_point start)
{
    if (frameSize == 0) return true;

    // Faults in the order they hit the byte stream.
    std::vector<FrameFault> faults;
    for (const FrameFault& fault : job.faults) {
        if (fault.kind != FrameFault::Kind::Silence) faults.push_back(fault);
    }
    std::stable_sort(faults.begin(), faults.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });

    std::size_t position = 0;
    for (const FrameFault& fault : faults) {
        const std::size_t offset = std::min(fault.offset, frameSize);
        if (offset > position && !sendPaced(position, offset, start, job.period)) return false;
        position = std::max(position, offset);
        switch (fault.kind) {
        case FrameFault::Kind::ShortTransfer: stream.send(nullptr, 0, true); break;
        case FrameFault::Kind::LostData: position = std::min(frameSize, std::max(position, offset + fault.length)); break;
        case FrameFault::Kind::Unplug: device.disconnect(); return false;
        case FrameFault::Kind::Silence: break;
        }
    }
    if (!sendPaced(position, frameSize, start, job.period)) return false;
    frame.resize(frameSize);
    return sendBytes(frameSize, frameSize);
}

// Sends frame bytes [from, to), each slice when the readout reaches its end.
bool FrameStreamer::sendPaced(std::size_t from, std::size_t to, Clock::time_point start, std::chrono::nanoseconds period)
{
    const double size = static_cast<double>(frameSize);
    for (std::size_t begin = from; begin < to; begin += kSliceBytes) {
        const std::size_t end = std::min(to, begin + kSliceBytes);
        const auto due = start + std::chrono::duration_cast<Clock::duration>(period * (static_cast<double>(end) / size));
        if (!sleepUntil(due) || !source.isStreaming()) return false;
        if (frame.size() < end) frame.resize(end);
        source.beforeSending(frame, begin, end);
        if (!sendBytes(begin, end)) return false;
    }
    return true;
}

bool FrameStreamer::sendBytes(std::size_t from, std::size_t to)
{
    const bool endOfTransfer = from == to;
    do {
        std::size_t length = to - from;
        if (waitsForHost || frameWaitsForHost) {
            // The end of a transfer takes a packet of the FIFO when no read is queued.
            const std::size_t room = roomForHost(endOfTransfer ? stream.maxPacketSize() : 1);
            if (room == 0) return false;
            length = std::min(length, room);
        }
        std::lock_guard<std::mutex> lock(sendMutex);
        if (restarted || !stream.send(frame.data() + from, length, endOfTransfer)) return false;
        from += length;
    } while (from < to);
    return true;
}

std::size_t FrameStreamer::roomForHost(std::size_t atLeast)
{
    for (;;) {
        const std::size_t room = stream.waitForRoom(atLeast, kHostWaitStep);
        if (room >= atLeast) return room;
        if (isStopping()) return 0;
        {
            std::lock_guard<std::mutex> lock(sendMutex);
            if (restarted) return 0;
        }
        if (!source.isStreaming()) return 0;
    }
}

}  // namespace platform::usb
