/*
 * Pairs bytes sent by a simulated device with reads queued by the host. Sent data fills the oldest
 * read first, and what no read takes waits in a bounded FIFO, which the next submitted read
 * drains. Between calls at most one of the two queues holds anything, and this keeps the bytes in
 * order. The endpoint's mutex guards both queues and is taken before a read's own mutex, never
 * after it. Reads complete while the endpoint's mutex is held, so their event can be set before
 * submit returns.
 */
#include <platform/usb/BulkInEndpoint.h>

#include <algorithm>
#include <cstring>

namespace platform::usb {

BulkRead::BulkRead(void* buffer, std::size_t length, std::uintptr_t owner, std::shared_ptr<Event> completed)
    : buffer(static_cast<std::uint8_t*>(buffer)), length(length), ownerId(owner), completedEvent(std::move(completed))
{
}

IoStatus BulkRead::status() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return state;
}

std::size_t BulkRead::bytesTransferred() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return filled;
}

// The final state is stored before the event is set, so a waiter that wakes up finds the outcome
// in status() and not Pending.
void BulkRead::complete(IoStatus status)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = status;
    }
    if (completedEvent) completedEvent->set();
}

BulkInEndpoint::BulkInEndpoint(std::uint8_t address, std::size_t maxPacketSize, std::size_t fifoPackets)
    : endpointAddress(address), packetSize(maxPacketSize), fifoCapacity(maxPacketSize * fifoPackets)
{
}

BulkInEndpoint::~BulkInEndpoint()
{
    disconnect();
}

// Gives null for a null buffer, a zero length, a disconnected endpoint or an injected rejection;
// the event is left untouched then. A returned read may already be complete if the FIFO held
// enough data.
std::shared_ptr<BulkRead> BulkInEndpoint::submit(void* buffer, std::size_t length, std::uintptr_t owner,
                                                 std::shared_ptr<Event> completed)
{
    if (buffer == nullptr || length == 0) return nullptr;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(mutex);
        hook = beforeQueueingRead;
    }
    // The hook runs without the lock, so it may call back into this endpoint. The connection is
    // checked only afterwards, so a disconnect made by the hook is noticed.
    if (hook) hook();
    std::lock_guard<std::mutex> lock(mutex);
    if (!connected) return nullptr;
    if (rejectCount > 0) {
        --rejectCount;
        return nullptr;
    }
    auto read = std::make_shared<BulkRead>(buffer, length, owner, std::move(completed));
    reads.push_back(read);
    drainFifo();
    roomChanged.notify_all();
    return read;
}

void BulkInEndpoint::setBeforeQueueingRead(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(mutex);
    beforeQueueingRead = std::move(hook);
}

void BulkInEndpoint::cancelOwner(std::uintptr_t owner)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The partition is stable because the remaining owners' reads must still be filled in the
    // order they were issued.
    auto cancelled = std::stable_partition(reads.begin(), reads.end(),
                                           [owner](const auto& read) { return read->owner() != owner; });
    for (auto it = cancelled; it != reads.end(); ++it) (*it)->complete(IoStatus::Cancelled);
    reads.erase(cancelled, reads.end());
}

void BulkInEndpoint::cancel(const std::shared_ptr<BulkRead>& read)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = std::find(reads.begin(), reads.end(), read);
    // A read that is no longer queued has already completed and keeps its outcome.
    if (it == reads.end()) return;
    (*it)->complete(IoStatus::Cancelled);
    reads.erase(it);
}

bool BulkInEndpoint::send(const std::uint8_t* data, std::size_t length, bool endOfTransfer)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!connected) return false;
    // fillReads advances data and length past what the reads took, so keepInFifo sees only the
    // remainder. It may bypass the FIFO because a waiting read implies that the FIFO is empty.
    fillReads(data, length);
    keepInFifo(data, length);
    if (endOfTransfer) endTransfer();
    return true;
}

void BulkInEndpoint::failNextRead()
{
    std::lock_guard<std::mutex> lock(mutex);
    failNext = true;
}

// Replaces the count rather than adding to it. Only submits with a valid buffer on a connected
// endpoint use it up.
void BulkInEndpoint::rejectReads(int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    rejectCount = count;
}

std::uint64_t BulkInEndpoint::droppedBytes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return dropped;
}

std::size_t BulkInEndpoint::pendingReads() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return reads.size();
}

std::size_t BulkInEndpoint::pendingReadBytes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return readRoomLocked();
}

void BulkInEndpoint::disconnect()
{
    std::lock_guard<std::mutex> lock(mutex);
    connected = false;
    for (auto& read : reads) read->complete(IoStatus::Disconnected);
    reads.clear();
    fifo.clear();
    fifoBytes = 0;
    roomChanged.notify_all();
}

void BulkInEndpoint::clearFifo()
{
    std::lock_guard<std::mutex> lock(mutex);
    fifo.clear();
    fifoBytes = 0;
    roomChanged.notify_all();
}

// Returns the room found when the wait ends, which after a timeout may be less than asked for. A
// disconnected endpoint reports the requested amount, so a sender goes on to send() and gets false
// there instead of waiting.
std::size_t BulkInEndpoint::waitForRoom(std::size_t bytes, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex);
    roomChanged.wait_for(lock, limit, [&] { return !connected || roomLocked() >= bytes; });
    return connected ? roomLocked() : bytes;
}

// True also means disconnected, so it does not prove that a read is queued.
bool BulkInEndpoint::waitForRead(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex);
    return roomChanged.wait_for(lock, limit, [&] { return !connected || !reads.empty(); });
}

// Counts free FIFO space plus the unfilled part of the queued reads: with a capacity of 2048, 0
// bytes stored and a 4096-byte read holding 1000, the room is 2048 + 3096 = 5144.
std::size_t BulkInEndpoint::roomLocked() const
{
    return fifoCapacity - fifoBytes + readRoomLocked();
}

std::size_t BulkInEndpoint::readRoomLocked() const
{
    std::size_t room = 0;
    for (const auto& read : reads) {
        std::lock_guard<std::mutex> readLock(read->mutex);
        room += read->length - read->filled;
    }
    return room;
}

void BulkInEndpoint::connect()
{
    std::lock_guard<std::mutex> lock(mutex);
    connected = true;
}

void BulkInEndpoint::fillReads(const std::uint8_t*& data, std::size_t& length)
{
    while (length > 0 && !reads.empty()) {
        BulkRead& read = *reads.front();
        std::size_t room;
        {
            std::lock_guard<std::mutex> readLock(read.mutex);
            room = read.length - read.filled;
            const std::size_t take = std::min(room, length);
            std::memcpy(read.buffer + read.filled, data, take);
            read.filled += take;
            data += take;
            length -= take;
            room -= take;
        }
        // The read's mutex must be released by now, because complete() locks it again. The
        // reference may dangle after this call, so the loop fetches the front anew.
        if (room == 0) completeFrontRead(IoStatus::Success);
    }
}

void BulkInEndpoint::keepInFifo(const std::uint8_t* data, std::size_t length)
{
    const std::size_t kept = std::min(length, fifoCapacity - fifoBytes);
    if (kept > 0) {
        fifo.push_back({std::vector<std::uint8_t>(data, data + kept), false});
        fifoBytes += kept;
    }
    // Bytes beyond the capacity are lost and only counted; the sender still gets true from send().
    dropped += length - kept;
}

// A read that holds part of the transfer ends short; at a read boundary the zero-length
// packet ends the next read empty. Without a read the end waits in the FIFO as one packet
// when there is room for it.
void BulkInEndpoint::endTransfer()
{
    if (!reads.empty()) {
        completeFrontRead(IoStatus::Success);
    } else if (fifoBytes + packetSize <= fifoCapacity) {
        fifo.push_back({{}, true});
        fifoBytes += packetSize;
    }
}

void BulkInEndpoint::completeFrontRead(IoStatus status)
{
    std::shared_ptr<BulkRead> read = std::move(reads.front());
    reads.pop_front();
    // The injected failure waits for a read that would have succeeded; its bytes stay in the
    // buffer and still count as transferred.
    if (failNext && status == IoStatus::Success) {
        failNext = false;
        status = IoStatus::Failed;
    }
    read->complete(status);
}

void BulkInEndpoint::drainFifo()
{
    while (!fifo.empty() && !reads.empty()) {
        FifoChunk& chunk = fifo.front();
        if (chunk.endOfTransfer) {
            // The marker is removed first, and since a read is waiting, endTransfer ends that read
            // instead of storing a new marker. If the data before the marker filled a read
            // exactly, the next read ends with 0 bytes.
            fifo.pop_front();
            fifoBytes -= packetSize;
            endTransfer();
            continue;
        }
        const std::uint8_t* data = chunk.bytes.data();
        std::size_t length = chunk.bytes.size();
        fillReads(data, length);
        fifoBytes -= chunk.bytes.size() - length;
        if (length == 0) {
            fifo.pop_front();
        } else {
            // Keeps the tail the reads did not take: a 1000-byte chunk meeting a 600-byte read
            // leaves length at 400, lowers fifoBytes by 600 and erases the first 600 bytes.
            chunk.bytes.erase(chunk.bytes.begin(), chunk.bytes.end() - static_cast<std::ptrdiff_t>(length));
        }
    }
}

}  // namespace platform::usb
