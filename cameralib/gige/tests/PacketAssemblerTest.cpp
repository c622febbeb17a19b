// Reassembly of frames from image packets: classification, counters and the payloads stored.

#include <gtest/gtest.h>

#include <vector>

#include "PacketAssembler.h"

using namespace yrgige;
using Result = PacketAssembler::Result;

namespace {

constexpr int kPayload = 4;

// An image packet of frame `id`, number `n`, with `bytes` payload bytes of value n.
std::vector<uint8_t> packet(int id, int n, int bytes = kPayload)
{
    std::vector<uint8_t> frame(18 + size_t(bytes), uint8_t(n));
    frame[14] = 'j';
    frame[15] = uint8_t(id);
    frame[16] = uint8_t(n >> 8);
    frame[17] = uint8_t(n);
    return frame;
}

struct Arrival {
    int id;
    int number;
    Result result;
    int stored;  // the packet counter afterwards
    int bytes = kPayload;
};

struct SequenceCase {
    const char* what;
    int packets;
    std::vector<Arrival> arrivals;
    int lost;
    int damaged;
};

}  // namespace

TEST(PacketAssembler, ClassifiesEachSequence)
{
    const SequenceCase cases[] = {
        {"in order", 3, {{1, 1, Result::First, 1}, {1, 2, Result::InOrder, 2}, {1, 3, Result::Last, 3}}, 0, 0},
        {"last before the one before it", 3,
         {{1, 1, Result::First, 1}, {1, 3, Result::Last, 2}, {1, 2, Result::Late, 3}}, 0, 0},
        {"a gap drops the frame; its last packet still counts as last", 5,
         {{1, 1, Result::First, 1}, {1, 2, Result::InOrder, 2}, {1, 4, Result::Restart, 0}, {1, 5, Result::Last, 1},
          {2, 1, Result::First, 1}},
         1, 1},
        {"a second gap in the same frame counts packets but not the frame again", 8,
         {{1, 1, Result::First, 1}, {1, 3, Result::Restart, 0}, {1, 6, Result::Restart, 0}}, 3, 1},
        {"a frame without its first packet never starts", 4,
         {{1, 1, Result::First, 1}, {2, 2, Result::Restart, 0}, {2, 3, Result::Restart, 0}, {2, 4, Result::Last, 1}},
         0, 0},
        {"packet 0 and numbers beyond the frame are ignored", 3,
         {{1, 1, Result::First, 1}, {1, 0, Result::Ignore, 1}, {1, 4, Result::Ignore, 1}}, 0, 0},
        {"a repeated packet counts once", 3,
         {{1, 1, Result::First, 1}, {1, 1, Result::Ignore, 1}, {1, 2, Result::InOrder, 2}, {1, 2, Result::Ignore, 2},
          {1, 3, Result::Last, 3}},
         0, 0},
        {"a short packet is lost and drops its frame", 3,
         {{1, 1, Result::First, 1}, {1, 2, Result::Restart, 0, 2}, {1, 3, Result::Last, 1}}, 1, 1},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> target(size_t(c.packets) * kPayload, 0);
        PacketAssembler assembler;
        assembler.configure(c.packets, kPayload, 0, target.data());
        PacketAssembler::Counters counters;
        for (const Arrival& a : c.arrivals) {
            const auto frame = packet(a.id, a.number, a.bytes);
            EXPECT_EQ(assembler.accept(frame.data(), frame.size(), counters), a.result) << "packet " << a.number;
            EXPECT_EQ(assembler.storedPackets(), a.stored) << "packet " << a.number;
        }
        EXPECT_EQ(counters.packetsLost, c.lost);
        EXPECT_EQ(counters.framesDamaged, c.damaged);
    }
}

TEST(PacketAssembler, StoresEachPayloadAtItsPlaceThroughTheTable)
{
    // 10 bytes in packets of 4: the last packet holds 2.
    std::vector<uint8_t> target(10, 0xEE);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(255 - i);
    PacketAssembler assembler;
    assembler.configure(3, kPayload, 2, target.data());
    assembler.setTable(table);
    PacketAssembler::Counters counters;
    for (int n : {1, 3, 2}) {
        const auto frame = packet(7, n, n == 3 ? 2 : kPayload);
        assembler.accept(frame.data(), frame.size(), counters);
    }
    EXPECT_TRUE(assembler.frameComplete());
    EXPECT_EQ(target, (std::vector<uint8_t>{254, 254, 254, 254, 253, 253, 253, 253, 252, 252}));
}

TEST(PacketAssembler, LastPacketOfAnExactFrameCarriesAFullPayload)
{
    std::vector<uint8_t> target(8, 0);
    PacketAssembler assembler;
    assembler.configure(2, kPayload, 0, target.data());
    PacketAssembler::Counters counters;
    for (int n : {1, 2}) {
        const auto frame = packet(1, n);
        assembler.accept(frame.data(), frame.size(), counters);
    }
    EXPECT_EQ(target, (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2}));
}
