/*
 * Streams raw frames from a bulk endpoint by keeping a ring of transfers queued and joining what
 * arrives into frames. On the streaming thread, streamFrames() waits for the oldest transfer,
 * passes its bytes through takeTransfer() to the FrameAssembler and queues it again. A whole frame
 * goes to deliver(), which swaps it into the StreamContext under frameLock and runs the callback
 * there. The loop ends when run is cleared or a transfer is rejected, and QueuedTransfers then
 * cancels what is still queued.
 */
#include "frame_stream_p.h"

#include <platform/Clock.h>
#include <platform/usb/CyUsb.h>

#include <cstring>
#include <limits>
#include <memory>

namespace zel {

namespace {

using platform::usb::CCyBulkEndPoint;

constexpr std::uint32_t kTransferWaitMs = 1500;
constexpr std::uint32_t kPendingAfterAbortWaitMs = 2000;
constexpr unsigned long kIoPending = 997;

// The buffer and overlapped have to stay in place from queue() to FinishDataXfer(), so the ring
// must not be resized once transfers are queued.
struct Transfer {
    std::vector<unsigned char> buffer;
    platform::usb::CyOverlapped overlapped;
    platform::usb::CyTransferContext context;
};

bool rejected(const CCyBulkEndPoint& endpoint)
{
    return endpoint.NtStatus() != 0 || endpoint.UsbdStatus() != 0;
}

void queue(CCyBulkEndPoint& endpoint, Transfer& transfer)
{
    transfer.context = endpoint.BeginDataXfer(transfer.buffer.data(), static_cast<long>(transfer.buffer.size()),
                                              transfer.overlapped);
}

// Waits for the transfer; one that does not complete in time has the endpoint's transfers
// aborted and, when it is still pending then, a while longer.
void awaitTransfer(CCyBulkEndPoint& endpoint, Transfer& transfer)
{
    if (endpoint.WaitForXfer(transfer.overlapped, kTransferWaitMs))
        return;
    endpoint.Abort();
    if (endpoint.LastError() == kIoPending)
        transfer.overlapped.event->wait(kPendingAfterAbortWaitMs);
}

// The ring's queued transfers, cancelled and completed on every way out of the streaming
// thread (an exception included), so that no buffer is written once the ring is freed.
class QueuedTransfers {
public:
    QueuedTransfers(CCyBulkEndPoint& endpoint, std::vector<Transfer>& ring) : endpoint(endpoint), ring(ring) {}
    ~QueuedTransfers()
    {
        try {
            release();
        } catch (...) {
        }
    }
    QueuedTransfers(const QueuedTransfers&) = delete;
    QueuedTransfers& operator=(const QueuedTransfers&) = delete;

    void setCount(std::size_t queued) { count = queued; }

private:
    void release()
    {
        endpoint.Abort();
        for (std::size_t i = 0; i < count && i < ring.size(); ++i) {
            awaitTransfer(endpoint, ring[i]);
            long received = 0;
            endpoint.FinishDataXfer(ring[i].buffer.data(), received, ring[i].overlapped, ring[i].context);
        }
    }

    CCyBulkEndPoint& endpoint;
    std::vector<Transfer>& ring;
    std::size_t count = 0;
};

// False when the frame size changed meanwhile.
bool deliver(StreamContext& context, std::vector<unsigned char>& assembled)
{
    std::lock_guard<std::recursive_mutex> lock(context.frameLock);
    if (context.frame.size() != assembled.size())
        return false;
    // Swapping saves a copy and leaves the assembler a buffer of the same size. The callback runs
    // with the lock held; as the lock is recursive, it may call getFrameData() or frameWidth().
    // Its data pointer is good only during the call, since the buffer is written again later.
    context.frame.swap(assembled);
    context.newFrame = true;
    if (context.callback)
        context.callback(context.frame.data(), static_cast<unsigned int>(context.width),
                         static_cast<unsigned int>(context.height), context.user);
    return true;
}

} // namespace

TransferPlan planTransfers(std::size_t frameBytes, std::size_t transferBytes)
{
    TransferPlan plan;
    plan.frameBytes = frameBytes;
    plan.transferBytes = transferBytes;
    if (transferBytes == 0)
        return plan;
    // With 65,536-byte transfers, a 752 x 480 frame of 360,960 bytes takes 5 full ones and a last
    // of 33,280, so count is 6. A 1280 x 1024 frame takes exactly 20, with lastBytes 0.
    plan.fullPerFrame = frameBytes / transferBytes;
    plan.lastBytes = frameBytes % transferBytes;
    plan.count = plan.fullPerFrame + (plan.lastBytes > 0 ? 1 : 0);
    return plan;
}

FrameAssembler::FrameAssembler(const TransferPlan& plan) : plan(plan), assembly(plan.frameBytes, 0) {}

FrameAssembler::Result FrameAssembler::add(const unsigned char* data, std::size_t received)
{
    if (received == plan.transferBytes) {
        // Full transfers beyond the plan are not copied, which keeps writes inside the buffer, and
        // the count stops one above the plan: with 5 planned it stays at 6, so the next short
        // transfer yields Bad.
        if (fullTransfers < plan.fullPerFrame)
            std::memcpy(assembly.data() + fullTransfers * plan.transferBytes, data, received);
        if (fullTransfers <= plan.fullPerFrame)
            ++fullTransfers;
        return Result::Pending;
    }
    const bool whole = received == plan.lastBytes && fullTransfers == plan.fullPerFrame;
    fullTransfers = 0;
    if (!whole)
        return Result::Bad;
    if (received > 0)
        std::memcpy(assembly.data() + plan.fullPerFrame * plan.transferBytes, data, received);
    return Result::Complete;
}

std::int64_t addStreamBytes(std::int64_t count, std::size_t received)
{
    // The excess is not carried over: 2,147,483,000 plus 1,000 gives 0.
    const std::int64_t sum = count + static_cast<std::int64_t>(received);
    return sum > std::numeric_limits<std::int32_t>::max() ? 0 : sum;
}

double transferRateOf(std::int64_t bytes, double elapsedSeconds)
{
    if (elapsedSeconds <= 0.0)
        return 0.0;
    return static_cast<double>(bytes / 1024 / 1024) / elapsedSeconds;
}

void takeTransfer(StreamContext& context, FrameAssembler& assembler, const unsigned char* data, std::size_t received,
                  double elapsedSeconds)
{
    context.bytes = addStreamBytes(context.bytes, received);
    const FrameAssembler::Result result = assembler.add(data, received);
    if (result == FrameAssembler::Result::Pending)
        return;
    // Bad frames count here too, so frames minus badFrames is the number delivered.
    ++context.frames;
    context.elapsedSeconds = elapsedSeconds;
    if (result == FrameAssembler::Result::Bad || !deliver(context, assembler.frame()))
        ++context.badFrames;
}

void streamFrames(StreamContext& context, TransferPlan plan)
{
    CCyBulkEndPoint& endpoint = *context.endpoint;
    std::vector<Transfer> ring(plan.count);
    for (Transfer& transfer : ring) {
        transfer.buffer.assign(plan.transferBytes, 0);
        transfer.overlapped.event = std::make_shared<platform::Event>(platform::Event::Reset::Auto);
    }
    FrameAssembler assembler(plan);
    endpoint.SetXferSize(static_cast<long>(plan.transferBytes));
    {
        QueuedTransfers queued(endpoint, ring);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // Counted before it is queued, so that release() also covers a transfer whose queueing
            // throws or is rejected.
            queued.setCount(i + 1);
            queue(endpoint, ring[i]);
            if (rejected(endpoint))
                break;
        }
        context.streaming = !rejected(endpoint);
        const std::uint64_t start = platform::monotonicMs();

        // i walks the ring in queueing order and so names the oldest queued transfer. The modulo
        // needs a ring that is not empty, which holds because play() refuses a frame of 0 bytes.
        for (std::size_t i = 0; context.run && context.streaming; i = (i + 1) % ring.size()) {
            Transfer& transfer = ring[i];
            awaitTransfer(endpoint, transfer);
            long received = static_cast<long>(plan.transferBytes);
            if (endpoint.FinishDataXfer(transfer.buffer.data(), received, transfer.overlapped, transfer.context))
                takeTransfer(context, assembler, transfer.buffer.data(), static_cast<std::size_t>(received),
                             static_cast<double>(platform::monotonicMs() - start) / 1000.0);
            // Queued again only after takeTransfer() has copied the data, as new data may
            // overwrite the buffer from here on. A transfer that failed is queued again too,
            // without its bytes being counted.
            queue(endpoint, transfer);
            if (rejected(endpoint))
                break;
        }
    }
    // Tells the next play() that this thread ended and only needs joining.
    context.run = false;
    context.streaming = false;
}

} // namespace zel
