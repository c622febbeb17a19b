#pragma once

// The simulated bus's bulk-in pipe: the device side sends transfers, which travel as
// packets of the endpoint's maximum packet size into the reads that hosts have queued.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <platform/Event.h>
#include <platform/Export.h>

namespace platform::usb {

enum class IoStatus {
    Pending,
    Success,
    Cancelled,     // cancelled by its owner, or its Overlapped was destroyed
    Failed,        // the transfer failed (an injected I/O error)
    Disconnected,  // the device was unplugged while the read was pending
};

// One queued read: a caller buffer that the endpoint fills, and its completion.
class PLATFORM_EXPORT BulkRead {
public:
    // `completed` is set when the read completes; `owner` groups reads for cancellation
    // (a driver handle, say).
    BulkRead(void* buffer, std::size_t length, std::uintptr_t owner, std::shared_ptr<Event> completed);
    BulkRead(const BulkRead&) = delete;
    BulkRead& operator=(const BulkRead&) = delete;

    IoStatus status() const;
    // Bytes that arrived, also for a read that ended unsuccessfully.
    std::size_t bytesTransferred() const;
    std::uintptr_t owner() const { return ownerId; }

private:
    friend class BulkInEndpoint;
    void complete(IoStatus status);  // caller holds the endpoint's lock

    std::uint8_t* const buffer;
    const std::size_t length;
    const std::uintptr_t ownerId;
    const std::shared_ptr<Event> completedEvent;
    mutable std::mutex mutex;  // guards state, filled
    IoStatus state = IoStatus::Pending;
    std::size_t filled = 0;
};

// A bulk-in endpoint with a small device FIFO. While a read is queued, data goes straight
// into it; while none is, data waits in the FIFO (fifoPackets x maxPacketSize bytes) and
// what does not fit is dropped, as a device with no host buffer to fill loses what its
// sensor produces.
// Thread-safe: hosts queue and cancel reads on their threads while the device sends on
// its own.
class PLATFORM_EXPORT BulkInEndpoint {
public:
    BulkInEndpoint(std::uint8_t address, std::size_t maxPacketSize, std::size_t fifoPackets);
    ~BulkInEndpoint();  // completes every pending read as Disconnected
    BulkInEndpoint(const BulkInEndpoint&) = delete;
    BulkInEndpoint& operator=(const BulkInEndpoint&) = delete;

    std::uint8_t address() const { return endpointAddress; }
    std::size_t maxPacketSize() const { return packetSize; }

    // Host side.
    // Queues a read; null when the endpoint is disconnected, the length is 0 or the read
    // is rejected (rejectReads).
    std::shared_ptr<BulkRead> submit(void* buffer, std::size_t length, std::uintptr_t owner,
                                     std::shared_ptr<Event> completed);
    // Runs `hook` on the host's thread whenever a read is about to be queued, before the
    // endpoint takes it, so that a test can act between a reader's last check and its read
    // (an empty function: none).
    void setBeforeQueueingRead(std::function<void()> hook);
    // Completes as Cancelled every pending read of `owner`, or the one given. When they
    // return, no pending read's buffer is written any more.
    void cancelOwner(std::uintptr_t owner);
    void cancel(const std::shared_ptr<BulkRead>& read);

    // Device side.
    // Sends data of the current transfer; a transfer may span several calls. With
    // endOfTransfer the transfer ends after this data: the read it ended in completes
    // short, and when it ended exactly where a read was filled, a zero-length packet
    // completes the next read with 0 bytes. False when the endpoint is disconnected.
    bool send(const std::uint8_t* data, std::size_t length, bool endOfTransfer);
    // Completes the next read that receives data as Failed instead (an I/O error).
    void failNextRead();
    // The next `count` reads that hosts queue are refused (a driver that rejects the request).
    void rejectReads(int count);
    // Bytes dropped because no read was queued and the FIFO was full.
    std::uint64_t droppedBytes() const;
    // Number of reads queued and not yet completed.
    std::size_t pendingReads() const;
    // Bytes the reads queued and not yet completed can still take.
    std::size_t pendingReadBytes() const;
    // Empties the FIFO: a device that restarts its stream drops what the host has not read.
    void clearFifo();
    // Waits at most `limit` until the queued reads and the FIFO can take at least `bytes`
    // more of the current transfer; what they can take then (less than `bytes`: not in
    // time). A disconnected endpoint refuses data at once, so it gives `bytes`.
    std::size_t waitForRoom(std::size_t bytes, std::chrono::milliseconds limit);
    // Waits at most `limit` until a host has a read queued; true when one has, or when the
    // endpoint is disconnected (it refuses data at once).
    bool waitForRead(std::chrono::milliseconds limit);

    // Unplugging: disconnect completes every pending read as Disconnected, empties the
    // FIFO and refuses new reads and data until connect.
    void disconnect();
    void connect();

private:
    // Data held while no read is queued; an empty chunk marks the end of a transfer.
    struct FifoChunk {
        std::vector<std::uint8_t> bytes;
        bool endOfTransfer = false;
    };
    // The helpers below run with `mutex` held.
    void fillReads(const std::uint8_t*& data, std::size_t& length);
    void keepInFifo(const std::uint8_t* data, std::size_t length);
    void endTransfer();
    void completeFrontRead(IoStatus status);
    void drainFifo();
    std::size_t roomLocked() const;
    std::size_t readRoomLocked() const;

    const std::uint8_t endpointAddress;
    const std::size_t packetSize;
    const std::size_t fifoCapacity;  // bytes
    mutable std::mutex mutex;        // guards everything below
    std::deque<std::shared_ptr<BulkRead>> reads;
    std::deque<FifoChunk> fifo;
    std::size_t fifoBytes = 0;
    bool connected = true;
    bool failNext = false;
    int rejectCount = 0;
    std::uint64_t dropped = 0;
    std::function<void()> beforeQueueingRead;
    std::condition_variable roomChanged;
};

}  // namespace platform::usb
