/*
 * Checks how a bulk IN endpoint matches sent bytes with queued reads, and what it does with bytes
 * no read is waiting for. The endpoint under test has a FIFO of four packets of 512 bytes, 2048 in
 * all. Tests queue reads, send from the same thread and look at the status right away, so they
 * also require that a read completes within the call that satisfies it.
 */
#include <platform/usb/BulkInEndpoint.h>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace platform::usb {
namespace {

constexpr std::size_t kPacket = 512;
constexpr std::size_t kFifoPackets = 4;

// Values wrap after 255, so pattern(3, 254) is 254, 255, 0. A different start tells the bytes of
// two transfers apart.
std::vector<std::uint8_t> pattern(std::size_t length, std::uint8_t start = 0)
{
    std::vector<std::uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

struct QueuedRead {
    // The filler 0xEE shows later whether the endpoint wrote to the buffer.
    explicit QueuedRead(std::size_t length) : buffer(length, 0xEE), done(std::make_shared<Event>(Event::Reset::Manual)) {}
    std::vector<std::uint8_t> buffer;
    std::shared_ptr<Event> done;
    std::shared_ptr<BulkRead> read;
};

class BulkInEndpointTest : public ::testing::Test {
protected:
    // Reads are held by pointer, so the returned reference stays valid while the vector grows. The
    // read member is null when the endpoint refused it.
    QueuedRead& queue(std::size_t length, std::uintptr_t owner = 1)
    {
        reads.push_back(std::make_unique<QueuedRead>(length));
        QueuedRead& r = *reads.back();
        r.read = endpoint.submit(r.buffer.data(), length, owner, r.done);
        return r;
    }

    BulkInEndpoint endpoint{0x82, kPacket, kFifoPackets};
    std::vector<std::unique_ptr<QueuedRead>> reads;
};

struct ChunkCase {
    const char* name;
    std::size_t readLength;
    std::size_t readCount;
    std::size_t transferLength;
    std::vector<std::size_t> completedLengths;  // in issue order; the rest stay pending
};

class EndpointChunking : public BulkInEndpointTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(EndpointChunking, ReadsCompleteInIssueOrderWithTheRestOfTheTransfer)
{
    const ChunkCase& c = GetParam();
    for (std::size_t i = 0; i < c.readCount; ++i) queue(c.readLength);
    const auto data = pattern(c.transferLength);
    ASSERT_TRUE(endpoint.send(data.data(), data.size(), true));

    std::size_t offset = 0;
    for (std::size_t i = 0; i < c.readCount; ++i) {
        const BulkRead& read = *reads[i]->read;
        // Reads beyond the expected lengths must be untouched by the transfer and still wait for
        // the next one.
        if (i >= c.completedLengths.size()) {
            EXPECT_EQ(read.status(), IoStatus::Pending) << "read " << i;
            continue;
        }
        ASSERT_EQ(read.status(), IoStatus::Success) << "read " << i;
        ASSERT_EQ(read.bytesTransferred(), c.completedLengths[i]) << "read " << i;
        EXPECT_EQ(reads[i]->done->wait(0), WaitResult::Signalled);
        // Offset runs on over the completed reads, so together they must hold the transfer without
        // gaps or repeats.
        EXPECT_TRUE(std::equal(data.begin() + offset, data.begin() + offset + c.completedLengths[i], reads[i]->buffer.begin()))
            << "read " << i << " holds the wrong bytes";
        offset += c.completedLengths[i];
    }
}

// A read ends when it is full or the transfer ends. 2560 bytes fill two reads of 1024 and end the
// third at 512. 2048 bytes fill two exactly, so the end shows as a third read of length 0. A read
// size that is no packet multiple works alike: 1500 bytes split into 1000 and 500.
INSTANTIATE_TEST_SUITE_P(Transfers, EndpointChunking,
    ::testing::Values(
        ChunkCase{"ShortLastChunk", 1024, 4, 2560, {1024, 1024, 512}},
        ChunkCase{"WholeNumberOfReadsEndsWithZeroLength", 1024, 4, 2048, {1024, 1024, 0}},
        ChunkCase{"TransferShorterThanOneRead", 4096, 2, 700, {700}},
        ChunkCase{"NotAPacketMultiple", 1000, 3, 1500, {1000, 500}},
        ChunkCase{"EmptyTransferIsAZeroLengthPacket", 1024, 2, 0, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulkInEndpointTest, DataWithoutAQueuedReadFillsTheFifoAndTheRestIsDropped)
{
    const auto data = pattern(5000);
    ASSERT_TRUE(endpoint.send(data.data(), data.size(), true));
    // 5000 bytes against a FIFO of 2048 leaves 2952 dropped; send still reports success.
    EXPECT_EQ(endpoint.droppedBytes(), 5000u - kPacket * kFifoPackets);

    QueuedRead& first = queue(4096);
    EXPECT_EQ(first.read->status(), IoStatus::Pending) << "the end marker did not fit and must be lost";
    const auto more = pattern(100, 7);
    // With the first end marker lost, this transfer runs on in the same read, which completes with
    // 2048 + 100 = 2148 bytes.
    ASSERT_TRUE(endpoint.send(more.data(), more.size(), true));
    ASSERT_EQ(first.read->status(), IoStatus::Success);
    ASSERT_EQ(first.read->bytesTransferred(), 2048u + 100u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 2048, first.buffer.begin()));
    EXPECT_TRUE(std::equal(more.begin(), more.end(), first.buffer.begin() + 2048));
}

TEST_F(BulkInEndpointTest, EndOfTransferWaitsInTheFifoForTheNextRead)
{
    const auto data = pattern(1024);
    // 1024 bytes take two of the four packets, which leaves room for the end marker.
    ASSERT_TRUE(endpoint.send(data.data(), data.size(), true));
    QueuedRead& first = queue(4096);
    ASSERT_EQ(first.read->status(), IoStatus::Success);
    EXPECT_EQ(first.read->bytesTransferred(), 1024u);
    // The first read used up the marker, so the second finds nothing and waits.
    EXPECT_EQ(queue(4096).read->status(), IoStatus::Pending);
}

TEST_F(BulkInEndpointTest, ClearedFifoGivesTheNextReadOnlyLaterData)
{
    const auto stale = pattern(5000);
    // Sent without an end, and more than the FIFO holds. Had clearing left any of it, the read
    // below would return more than 100 bytes.
    ASSERT_TRUE(endpoint.send(stale.data(), stale.size(), false));
    endpoint.clearFifo();
    const auto fresh = pattern(100, 7);
    ASSERT_TRUE(endpoint.send(fresh.data(), fresh.size(), true));
    QueuedRead& read = queue(4096);
    ASSERT_EQ(read.read->status(), IoStatus::Success);
    ASSERT_EQ(read.read->bytesTransferred(), 100u);
    EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), read.buffer.begin()));
}

TEST_F(BulkInEndpointTest, CancelCompletesOnlyTheOwnersReadsAndLaterDataSkipsThem)
{
    QueuedRead& mine = queue(1024, 1);
    QueuedRead& other = queue(1024, 2);
    QueuedRead& mineToo = queue(1024, 1);
    endpoint.cancelOwner(1);
    EXPECT_EQ(mine.read->status(), IoStatus::Cancelled);
    EXPECT_EQ(mineToo.read->status(), IoStatus::Cancelled);
    EXPECT_EQ(mine.done->wait(0), WaitResult::Signalled);

    const auto data = pattern(1024);
    // 1024 bytes fill the other owner's read exactly, so it completes without an end of transfer.
    ASSERT_TRUE(endpoint.send(data.data(), data.size(), false));
    EXPECT_EQ(other.read->status(), IoStatus::Success);
    EXPECT_EQ(mine.buffer, std::vector<std::uint8_t>(1024, 0xEE)) << "a cancelled read's buffer was written";

    QueuedRead& single = queue(1024, 2);
    endpoint.cancel(single.read);
    EXPECT_EQ(single.read->status(), IoStatus::Cancelled);
    EXPECT_EQ(endpoint.pendingReads(), 0u);
}

// The hook runs on the submitting thread while the read is not queued yet: a cancel made
// there finds nothing to cancel, and the read queued after it still waits.
TEST_F(BulkInEndpointTest, TheHookRunsJustBeforeAReadIsQueued)
{
    // 99 cannot come from the endpoint here, so it shows whether the hook ran at all.
    std::size_t pendingInHook = 99;
    endpoint.setBeforeQueueingRead([&] {
        pendingInHook = endpoint.pendingReads();
        endpoint.cancelOwner(1);
    });
    QueuedRead& read = queue(1024, 1);
    EXPECT_EQ(pendingInHook, 0u);
    ASSERT_NE(read.read, nullptr);
    EXPECT_EQ(read.read->status(), IoStatus::Pending);

    // An empty function takes the hook away.
    endpoint.setBeforeQueueingRead({});
    pendingInHook = 99;
    queue(1024, 1);
    EXPECT_EQ(pendingInHook, 99u) << "the hook ran after it was taken away";
    EXPECT_EQ(endpoint.pendingReads(), 2u);
}

TEST_F(BulkInEndpointTest, DisconnectCompletesPendingReadsAndRefusesNewOnesUntilConnected)
{
    QueuedRead& pending = queue(1024);
    const auto data = pattern(100);
    // 100 bytes without an end leave the 1024-byte read pending but partly filled; the disconnect
    // must keep that count.
    ASSERT_TRUE(endpoint.send(data.data(), data.size(), false));
    endpoint.disconnect();
    EXPECT_EQ(pending.read->status(), IoStatus::Disconnected);
    EXPECT_EQ(pending.read->bytesTransferred(), 100u);
    EXPECT_FALSE(endpoint.send(data.data(), data.size(), true));
    // A refused read is null, not one that has already failed.
    EXPECT_EQ(queue(1024).read, nullptr);

    endpoint.connect();
    QueuedRead& fresh = queue(1024);
    ASSERT_TRUE(endpoint.send(data.data(), data.size(), true));
    EXPECT_EQ(fresh.read->status(), IoStatus::Success);
    EXPECT_EQ(fresh.read->bytesTransferred(), 100u);
}

TEST_F(BulkInEndpointTest, InjectedErrorFailsOnlyTheNextCompletedRead)
{
    QueuedRead& failed = queue(512);
    QueuedRead& good = queue(512);
    endpoint.failNextRead();
    const auto data = pattern(1024);
    // The data fills both reads, but the injected error is used up by the first.
    ASSERT_TRUE(endpoint.send(data.data(), data.size(), false));
    EXPECT_EQ(failed.read->status(), IoStatus::Failed);
    EXPECT_EQ(good.read->status(), IoStatus::Success);
}

// winUsbReadPipe relies on this rule and answers reads of length zero itself.
TEST_F(BulkInEndpointTest, ZeroLengthOrNullReadsAreRefused)
{
    std::uint8_t byte = 0;
    EXPECT_EQ(endpoint.submit(&byte, 0, 1, nullptr), nullptr);
    EXPECT_EQ(endpoint.submit(nullptr, 10, 1, nullptr), nullptr);
}

}  // namespace
}  // namespace platform::usb
