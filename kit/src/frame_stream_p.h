#pragma once

#include <zel/device.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <platform/Thread.h>

namespace platform::usb {
class CCyBulkEndPoint;
}

namespace zel {

// How a frame travels: `count` bulk transfers of `transferBytes` queued at once; a frame is
// `fullPerFrame` full transfers followed by one shorter transfer of `lastBytes` (a
// zero-length one when the frame is a whole number of transfers).
struct TransferPlan {
    std::size_t frameBytes = 0;
    std::size_t transferBytes = 0;
    std::size_t count = 0;
    std::size_t fullPerFrame = 0;
    std::size_t lastBytes = 0;
};

TransferPlan planTransfers(std::size_t frameBytes, std::size_t transferBytes);

// Puts frames together from completed transfers in arrival order. A frame is whole only
// when exactly the planned number of full transfers came before a short transfer of the
// planned length; any other short transfer ends a bad frame. The first frame after a
// start, or after lost or cancelled transfers, is therefore bad rather than misassembled.
class FrameAssembler {
public:
    enum class Result { Pending, Complete, Bad };

    explicit FrameAssembler(const TransferPlan& plan);
    // One transfer that completed with `received` bytes (at most the transfer size).
    Result add(const unsigned char* data, std::size_t received);
    // The frame completed last; the assembler keeps writing into whatever buffer it holds.
    std::vector<unsigned char>& frame() { return assembly; }

private:
    const TransferPlan plan;
    std::vector<unsigned char> assembly;
    std::size_t fullTransfers = 0;  // since the last short transfer
};

// The byte count of the stream after `received` more bytes: it starts again from 0 when
// it passes 2,147,483,647.
std::int64_t addStreamBytes(std::int64_t count, std::size_t received);
// Whole MiB over the elapsed seconds; 0 before any time has elapsed.
double transferRateOf(std::int64_t bytes, double elapsedSeconds);

// What a handler shares with its streaming thread.
struct StreamContext {
    platform::usb::CCyBulkEndPoint* endpoint = nullptr;
    platform::Thread thread;  // started and joined on the caller's thread

    mutable std::recursive_mutex frameLock;  // guards frame, width, height, newFrame, callback, user
    std::vector<unsigned char> frame;
    int width = 0;
    int height = 0;
    bool newFrame = false;
    FrameCallback callback = nullptr;
    void* user = nullptr;

    std::atomic<bool> run{false};        // written by the caller, read by the thread
    std::atomic<bool> streaming{false};  // written by the thread
    std::atomic<int> packetsPerTransfer{128};
    // Written by the thread; read without the lock.
    std::atomic<double> elapsedSeconds{0.0};
    std::atomic<long> frames{0};
    std::atomic<long> badFrames{0};
    std::atomic<std::int64_t> bytes{0};
};

// The streaming thread's work on one completed transfer: counts its bytes, adds it to the
// frame being assembled and, at a frame's end, counts the frame and hands a whole one
// over: it becomes the frame buffer (the assembler takes the previous one) and the
// callback sees it. `elapsedSeconds` is the time since the stream started.
void takeTransfer(StreamContext& context, FrameAssembler& assembler, const unsigned char* data, std::size_t received,
                  double elapsedSeconds);

// The body of the streaming thread: keeps the plan's transfers queued on the endpoint
// while `run` is set and takes each one that completes.
void streamFrames(StreamContext& context, TransferPlan plan);

} // namespace zel
