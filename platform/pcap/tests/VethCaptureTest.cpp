// Packet capture on a real wire: the local end of a veth pair in this process's network
// namespace, a peer process on the other end.

#include <platform/pcap/Adapter.h>
#include <platform/pcap/Capture.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "BoundedWait.h"
#include "VethPair.h"

namespace pc = platform::pcap;
using ovik::testing::VethPair;

namespace {

using Frame = std::vector<unsigned char>;

const std::string kLocalAdapter = std::string("rpcap://") + VethPair::kLocalName;
const std::string kPeerAdapter = std::string("rpcap://") + VethPair::kPeerName;
// What a frame on its way or a peer's end is waited for, at most.
constexpr int kPatienceMs = ovik::testing::kBoundedWaitLimitMs;

// A raw 802.3 frame: broadcast destination, the sender's address, a length field and a
// 4-byte tag, padded with a counting pattern to `size` bytes.
Frame makeFrame(const char* tag, size_t size)
{
    // `size` must be at least 18, the 14 header bytes plus the tag. The length field counts what
    // follows the header, high byte first: a 22-byte frame gives 8 and so 0x00 0x08, and a
    // 7186-byte frame gives 7172, or 0x1C 0x04.
    Frame frame(size, 0);
    std::memset(frame.data(), 0xFF, 6);
    frame[12] = static_cast<unsigned char>((size - 14) >> 8);
    frame[13] = static_cast<unsigned char>(size - 14);
    std::memcpy(frame.data() + 14, tag, 4);
    for (size_t i = 18; i < size; ++i)
        frame[i] = static_cast<unsigned char>(i * 7);
    return frame;
}

bool hasTag(const unsigned char* data, size_t length, const char* tag)
{
    return length >= 18 && std::memcmp(data + 14, tag, 4) == 0;
}

// Reads until a frame with the tag arrives; empty when none comes within timeoutMs.
Frame receiveTagged(pcap_t* handle, const char* tag, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        // Each read waits 50 ms at most, so the deadline is looked at again even on a silent link,
        // and frames with another tag are dropped on the way. The bytes are copied out because
        // pcap's data pointer holds only until the next read.
        if (pc::nextEx(handle, &header, &data, 50) == 1 && hasTag(data, header->caplen, tag))
            return Frame(data, data + header->caplen);
    }
    return {};
}

// The peer: answers every "PING" frame with a "PONG" frame that carries the same bytes
// after the tag, until it has answered `answers` of them.
int echoPeer(int answers)
{
    // Each failure has its own result for the test to read through waitPeer: 2 when the adapter
    // does not open, 3 when no ping comes within kPatienceMs, and 4 when an answer cannot be sent.
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pc::open(kPeerAdapter.c_str(), 65536, PCAP_OPENFLAG_PROMISCUOUS, 100, nullptr, error);
    if (handle == nullptr) {
        std::fprintf(stderr, "peer: %s\n", error);
        return 2;
    }
    for (int answered = 0; answered < answers;) {
        Frame ping = receiveTagged(handle, "PING", kPatienceMs);
        if (ping.empty())
            return 3;
        // Only bytes 14 to 17 change, so the answer keeps the ping's size and the bytes the tests
        // compare. The new tag also keeps an answer from being taken for another ping.
        std::memcpy(ping.data() + 14, "PONG", 4);
        if (pcap_sendpacket(handle, ping.data(), static_cast<int>(ping.size())) != 0)
            return 4;
        ++answered;
    }
    pcap_close(handle);
    return 0;
}

class VethCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A system that cannot offer a veth pair skips the tests, while a pair that cannot be
        // created after that check fails them; either way the test body does not run.
        if (const std::string reason = ovik::testing::vethUnavailableReason(); !reason.empty())
            GTEST_SKIP() << "veth tests skipped: " << reason;
        ASSERT_TRUE(pair.create()) << pair.error();
    }

    pcap_t* openLocal(int flags = PCAP_OPENFLAG_PROMISCUOUS, int bufferBytes = 0)
    {
        char error[PCAP_ERRBUF_SIZE] = {};
        pcap_t* handle = pc::open(kLocalAdapter.c_str(), 65536, flags, 50, nullptr, error, bufferBytes);
        // A fatal assertion cannot be used in a function that returns a value, so a failed open is
        // recorded here and the null handle is returned, which callers have to check before using
        // it.
        EXPECT_NE(handle, nullptr) << error;
        return handle;
    }

    // Sends `ping` again every 100 ms until the peer, which may still be starting, answers, for
    // kPatienceMs at most; the answer, or empty.
    static Frame exchange(pcap_t* handle, const Frame& ping)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (std::chrono::steady_clock::now() < deadline) {
            // A ping sent before the peer has opened its handle is lost, but it costs none of the
            // answers echoPeer counts. A failed send ends the exchange at once with an empty
            // frame.
            if (pcap_sendpacket(handle, ping.data(), static_cast<int>(ping.size())) != 0)
                return {};
            Frame pong = receiveTagged(handle, "PONG", 100);
            if (!pong.empty())
                return pong;
        }
        return {};
    }

    VethPair pair;
};

}  // namespace

TEST_F(VethCapture, TheLocalEndIsTheOnlyAdapterWithItsAddressAndSpeed)
{
    pcap_if_t* list = nullptr;
    char error[PCAP_ERRBUF_SIZE] = {};
    ASSERT_EQ(pc::findAllDevsEx(pc::kLocalSource, nullptr, &list, error), 0) << error;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(kLocalAdapter, list->name);
    EXPECT_STREQ(list->description, VethPair::kLocalName);
    EXPECT_EQ(list->next, nullptr);
    pc::freeAllDevs(list);

    // The address as iproute2 reports it, for comparison.
    FILE* ip = popen("/usr/sbin/ip -br link show dev ovik0", "r");
    ASSERT_NE(ip, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, ip), nullptr);
    pclose(ip);
    unsigned expected[6] = {};
    ASSERT_EQ(std::sscanf(std::strstr(line, "UP") + 2, " %x:%x:%x:%x:%x:%x", &expected[0], &expected[1],
                          &expected[2], &expected[3], &expected[4], &expected[5]),
              6)
        << line;

    uint8_t mac[6] = {};
    ASSERT_TRUE(pc::adapterHardwareAddress(kLocalAdapter, mac));
    // The data bytes follow the request's fixed part, so one block is sized for both. `length`
    // goes in as the room for data, 8, and comes back as the bytes filled in, 6 for a hardware
    // address.
    std::vector<unsigned char> storage(sizeof(pc::AdapterRequest) + 8, 0);
    auto* request = reinterpret_cast<pc::AdapterRequest*>(storage.data());
    request->oid = pc::kOid8023CurrentAddress;
    request->length = 8;
    pc::Adapter* adapter = pc::packetOpenAdapter(kLocalAdapter.c_str());
    ASSERT_NE(adapter, nullptr);
    ASSERT_TRUE(pc::packetRequest(adapter, false, request));
    EXPECT_EQ(request->length, 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mac[i], expected[i]) << "byte " << i;
        EXPECT_EQ(request->data[i], expected[i]) << "byte " << i;
    }

    request->oid = pc::kOidGenLinkSpeed;
    // The address request left `length` at 6, so the room is stated anew before the block is used
    // again.
    request->length = 8;
    ASSERT_TRUE(pc::packetRequest(adapter, false, request));
    uint32_t speed = 0;
    std::memcpy(&speed, request->data, 4);
    // 10,000,000,000 / 100 = 100,000,000, which fits the 32-bit value; the plain bit rate would
    // not.
    EXPECT_EQ(speed, 10000u * 10000u) << "a veth link reports 10 Gbit/s, in units of 100 bit/s";
    pc::packetCloseAdapter(adapter);
}

TEST_F(VethCapture, ShortAndJumboFramesCrossUnchanged)
{
    const pid_t peer = pair.startPeerFunction([] { return echoPeer(2); });
    ASSERT_GT(peer, 0);
    pcap_t* handle = openLocal();
    ASSERT_NE(handle, nullptr);
    // 22 bytes is below Ethernet's usual 60-byte minimum and 7186 far above its usual 1514-byte
    // maximum, so padding or cutting would show in the answer's size. The two sizes use up the two
    // answers the peer is started with.
    for (size_t size : {size_t(22), size_t(18 + 7168)}) {
        SCOPED_TRACE(size);
        const Frame ping = makeFrame("PING", size);
        const Frame pong = exchange(handle, ping);
        ASSERT_EQ(pong.size(), size) << "frames are neither padded nor cut";
        EXPECT_TRUE(std::equal(ping.begin() + 18, ping.end(), pong.begin() + 18));
    }
    pcap_close(handle);
    EXPECT_EQ(pair.waitPeer(peer, kPatienceMs), 0);
}

TEST_F(VethCapture, SendQueueSendsItsPacketsInOrder)
{
    // One answer goes to the exchange that shows the peer is up and two to the queued packets,
    // which are sent once and would be lost on a peer still starting.
    const pid_t peer = pair.startPeerFunction([] { return echoPeer(3); });
    ASSERT_GT(peer, 0);
    pcap_t* handle = openLocal();
    ASSERT_NE(handle, nullptr);
    ASSERT_FALSE(exchange(handle, makeFrame("PING", 60)).empty()) << "the peer is listening";

    pc::SendQueue* queue = pc::sendQueueAlloc(2 * (sizeof(pcap_pkthdr) + 40));
    std::vector<Frame> frames;
    for (unsigned char number : {1, 2}) {
        frames.push_back(makeFrame("PING", 40));
        frames.back()[18] = number;
        pcap_pkthdr header{};
        header.ts.tv_usec = number * 2000;
        header.caplen = header.len = 40;
        ASSERT_EQ(pc::sendQueueQueue(queue, &header, frames.back().data()), 0);
    }
    EXPECT_EQ(pc::sendQueueTransmit(handle, queue, 1), queue->len);
    for (unsigned char number : {1, 2}) {
        const Frame pong = receiveTagged(handle, "PONG", kPatienceMs);
        ASSERT_EQ(pong.size(), 40u);
        EXPECT_EQ(pong[18], number);
    }
    pc::sendQueueDestroy(queue);
    pcap_close(handle);
    EXPECT_EQ(pair.waitPeer(peer, kPatienceMs), 0);
}

TEST_F(VethCapture, NoCaptureLocalLeavesOutTheHostsOwnSends)
{
    pcap_t* everything = openLocal();
    pcap_t* wireOnly = openLocal(PCAP_OPENFLAG_PROMISCUOUS | PCAP_OPENFLAG_NOCAPTURE_LOCAL);
    pcap_t* sender = openLocal();
    ASSERT_TRUE(everything != nullptr && wireOnly != nullptr && sender != nullptr);
    const Frame frame = makeFrame("SELF", 60);
    ASSERT_EQ(pcap_sendpacket(sender, frame.data(), 60), 0);
    // Waiting first for the frame on the handle that does see it shows that it has passed, so a
    // short 300 ms is enough to show that the other handle leaves it out.
    EXPECT_FALSE(receiveTagged(everything, "SELF", kPatienceMs).empty());
    EXPECT_TRUE(receiveTagged(wireOnly, "SELF", 300).empty());
    for (pcap_t* handle : {everything, wireOnly, sender})
        pcap_close(handle);
}

TEST_F(VethCapture, ReadTimeOutEndsAWaitWithoutTraffic)
{
    pcap_t* handle = openLocal();
    ASSERT_NE(handle, nullptr);
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    EXPECT_EQ(pc::nextEx(handle, &header, &data, 200), 0) << "nothing crosses a quiet link";
    pcap_close(handle);
}

// A dispatch hands over every frame that arrived before it, and returns after its time-out
// when none comes, as WinPcap's does (libpcap's own would wait for the next frame); a broken
// loop ends it at the next frame.
TEST_F(VethCapture, DispatchHandsOverWhatArrivedOrEndsAfterItsTimeOut)
{
    // No peer is needed: this handle is opened without PCAP_OPENFLAG_NOCAPTURE_LOCAL, so it sees
    // what the sender puts out on the same adapter.
    pcap_t* capture = openLocal();
    pcap_t* sender = openLocal();
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(sender, nullptr);
    std::vector<std::string> tags;
    // The lambda captures nothing, so that it converts to a plain function pointer; the vector
    // reaches it through `user`.
    const auto collect = [](u_char* user, const pcap_pkthdr* header, const u_char* data) {
        if (header->caplen >= 18)
            reinterpret_cast<std::vector<std::string>*>(user)->emplace_back(reinterpret_cast<const char*>(data) + 14, 4);
    };
    u_char* user = reinterpret_cast<u_char*>(&tags);
    // A dispatch that does not return is ended by a broken loop and a frame, and fails the test.
    const auto dispatchBounded = [&](int timeoutMs) {
        // std::launch::async makes the call run on its own thread; a deferred call would not start
        // before get(), and the wait below would time nothing.
        std::future<int> handed = std::async(std::launch::async, [&] { return pc::dispatch(capture, collect, user, timeoutMs); });
        if (handed.wait_for(std::chrono::milliseconds(kPatienceMs)) != std::future_status::ready) {
            ADD_FAILURE() << "a dispatch that did not return";
            pcap_breakloop(capture);
            const Frame wake = makeFrame("WAKE", 64);
            pcap_sendpacket(sender, wake.data(), static_cast<int>(wake.size()));
        }
        return handed.get();
    };
    EXPECT_EQ(dispatchBounded(20), 0) << "nothing crosses a quiet link";
    for (const char* tag : {"AAAA", "BBBB", "CCCC"}) {
        const Frame frame = makeFrame(tag, 64);
        ASSERT_EQ(pcap_sendpacket(sender, frame.data(), static_cast<int>(frame.size())), 0);
    }
    EXPECT_EQ(dispatchBounded(20), 3);
    EXPECT_EQ(tags, (std::vector<std::string>{"AAAA", "BBBB", "CCCC"}));
    // pcap_breakloop raises a flag that stays up until a loop notices it, so it can come before
    // the dispatch that it ends.
    pcap_breakloop(capture);
    const Frame frame = makeFrame("DDDD", 64);
    ASSERT_EQ(pcap_sendpacket(sender, frame.data(), static_cast<int>(frame.size())), 0);
    EXPECT_LT(dispatchBounded(20), 0) << "a broken loop";
    for (pcap_t* handle : {capture, sender})
        pcap_close(handle);
}

TEST_F(VethCapture, BufferIsFixedWhenTheHandleOpens)
{
    constexpr int kBuffer = 4 * 1024 * 1024;
    pcap_t* handle = openLocal(PCAP_OPENFLAG_PROMISCUOUS, kBuffer);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(pc::setBuff(handle, kBuffer), 0);
    EXPECT_EQ(pc::setBuff(handle, 1024), 0);
    EXPECT_EQ(pc::setBuff(handle, kBuffer + 1), -1);
    pcap_close(handle);
}

// The kernel buffer holds packets by their size, not by the snapshot length: a burst of
// jumbo frames that fits its bytes is kept whole while nothing reads.
TEST_F(VethCapture, ABurstThatFitsTheBufferIsKeptWhole)
{
    constexpr int kBuffer = 4096000;
    // 300 frames of 4114 bytes are 1,234,200 bytes, well inside 4,096,000. With a 65536-byte slot
    // for each packet the same buffer would hold only 62.
    constexpr int kBurst = 300;
    constexpr size_t kFrameBytes = 4114;  // a camera's image packet
    pcap_t* capture = openLocal(PCAP_OPENFLAG_PROMISCUOUS, kBuffer);
    pcap_t* sender = openLocal();
    ASSERT_TRUE(capture != nullptr && sender != nullptr);
    Frame frame = makeFrame("BRST", kFrameBytes);
    for (int i = 0; i < kBurst; ++i) {
        // The mark is the frame's index modulo 256, so frame 256 carries 0 again and frame 299
        // carries 43; the reader narrows its count the same way, and the final count catches what
        // the mark alone cannot.
        frame[18] = static_cast<unsigned char>(i);
        ASSERT_EQ(pcap_sendpacket(sender, frame.data(), static_cast<int>(frame.size())), 0) << "frame " << i;
    }
    int received = 0;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    // The whole burst was sent before the first read, so 200 ms without a frame is taken as an
    // empty buffer; any result but 1 ends the loop.
    while (pc::nextEx(capture, &header, &data, 200) == 1) {
        if (!hasTag(data, header->caplen, "BRST"))
            continue;
        EXPECT_EQ(header->caplen, kFrameBytes);
        EXPECT_EQ(data[18], static_cast<unsigned char>(received)) << "frames arrive in order, none missing";
        ++received;
    }
    EXPECT_EQ(received, kBurst);
    pcap_stat statistics{};
    ASSERT_EQ(pcap_stats(capture, &statistics), 0);
    EXPECT_EQ(statistics.ps_drop, 0u);
    pcap_close(sender);
    pcap_close(capture);
}
