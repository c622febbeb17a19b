// Reassembly of frames from image packets: schedules of packets as they reach the adapter,
// the frames delivered and the counters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PacketAssembler.h"

using namespace yrgige;
using Result = PacketAssembler::Result;

namespace {

// Feeds hand-made image packets to a PacketAssembler in chosen orders and checks the frames that
// come out and the counters. packet() builds a frame whose payload bytes carry its id and number,
// and idOfFrame() reads them back from the assembled target, so a byte stored at the wrong place
// or taken from another frame shows up. The assembler writes straight into the target given to
// configure(). After Result::Complete the frame must be examined before nextFrame() is called,
// because the following frame goes into the same memory. The small sizes let whole schedules be
// followed by hand.
constexpr int kPayload = 4;
constexpr int kPacketsPerFrame = 4;
constexpr int kLastBytes = 2;  // 14-byte frames: the last packet holds 2 bytes

// An image packet of frame `id`, number `n`. Its payload says whose it is: the id and the
// number, repeated.
std::vector<uint8_t> packet(int id, int n, int bytes)
{
    std::vector<uint8_t> frame(18 + size_t(bytes), 0);
    // Byte 14 marks an image packet. The id has one byte, so it wraps after 255; the number has
    // two, high byte first.
    frame[14] = 'j';
    frame[15] = uint8_t(id);
    frame[16] = uint8_t(n >> 8);
    frame[17] = uint8_t(n);
    // Packet 2 of frame 1 carries 1, 2, 1, 2.
    for (int i = 0; i < bytes; ++i)
        frame[18 + size_t(i)] = i % 2 == 0 ? uint8_t(id) : uint8_t(n);
    return frame;
}

int payloadOf(int n)
{
    // Numbers outside the frame, such as 0 or 5, get the full length, so a test packet with such a
    // number is turned away for its number and not for its size.
    return n == kPacketsPerFrame ? kLastBytes : kPayload;
}

struct Arrival {
    int id;
    int number;
    int bytes = -1;  // the payload's length; -1 for the full one
};

// The restart of the numbering that a switch of preview or snapshot operation makes.
constexpr Arrival kRestart{-1, 0};

struct ScheduleCase {
    const char* what;
    std::vector<Arrival> arrivals;
    std::vector<int> delivered;  // ids of the frames delivered, in order
    int lost;
    int damaged;
    int strays;
};

std::vector<Arrival> whole(int id)
{
    return {{id, 1}, {id, 2}, {id, 3}, {id, 4}};
}

// Takes the left side by value and appends to that copy, so schedules can be chained without
// changing their parts.
std::vector<Arrival> operator+(std::vector<Arrival> a, const std::vector<Arrival>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The id of a delivered frame whose every byte comes from one packet of that id at its
// place; -1 for a frame that mixes packets.
int idOfFrame(const std::vector<uint8_t>& frame)
{
    const int id = frame[0];
    for (size_t i = 0; i < frame.size(); ++i) {
        // Byte 5 belongs to packet 5 / 4 + 1 = 2. The test of i for even or odd matches the one in
        // packet() because kPayload is even; with an odd payload it would have to use the position
        // inside the packet.
        const int n = int(i / kPayload) + 1;
        if (frame[i] != (i % 2 == 0 ? uint8_t(id) : uint8_t(n)))
            return -1;
    }
    return id;
}

}  // namespace

TEST(PacketAssembler, ScheduleOfPacketsGivesWholeFramesAndExactCounters)
{
    // Schedules that expect a damaged frame end with a whole one, so a later frame follows the
    // gap. In the loss across two frames, frames 2 and 3 lack two packets each: 4 lost, 2 damaged.
    // Id 130 is 128 away from 2 and counts as a stray, which leaves frame 2 one packet short. When
    // the ids go back from 100 to 10, seven packets are strays; the eighth, the last of frame 11,
    // is followed, and frame 12 is the first one delivered.
    const ScheduleCase cases[] = {
        {"in order", whole(1) + whole(2), {1, 2}, 0, 0, 0},
        {"a late re-sent last packet of the frame before, in the middle of the next",
         whole(1) + std::vector<Arrival>{{2, 1}, {2, 2}, {1, 4}, {2, 3}, {2, 4}}, {1, 2}, 0, 0, 1},
        {"a late re-sent last packet after the next frame",
         whole(1) + whole(2) + std::vector<Arrival>{{1, 4}} + whole(3), {1, 2, 3}, 0, 0, 1},
        {"a duplicated last packet", whole(1) + std::vector<Arrival>{{1, 4}} + whole(2), {1, 2}, 0, 0, 1},
        {"a last packet relabelled with an older id in the middle of a frame",
         whole(3) + std::vector<Arrival>{{4, 1}, {4, 2}, {2, 4}, {4, 3}, {4, 4}}, {3, 4}, 0, 0, 1},
        {"a frame's own last packet relabelled half a circle away",
         whole(1) + std::vector<Arrival>{{2, 1}, {2, 2}, {2, 3}, {130, 4}} + whole(3), {1, 3}, 1, 1, 1},
        {"a burst loss inside a frame", whole(1) + std::vector<Arrival>{{2, 1}, {2, 4}} + whole(3), {1, 3}, 2, 1, 0},
        {"a burst loss across two frames",
         whole(1) + std::vector<Arrival>{{2, 1}, {2, 2}, {3, 3}, {3, 4}} + whole(4), {1, 4}, 4, 2, 0},
        {"swapped middle packets", whole(1) + std::vector<Arrival>{{2, 1}, {2, 3}, {2, 2}, {2, 4}}, {1, 2}, 0, 0, 0},
        {"a frame in reverse order", whole(1) + std::vector<Arrival>{{2, 4}, {2, 3}, {2, 2}, {2, 1}}, {1, 2}, 0, 0, 0},
        {"stray packets of older frames",
         whole(5) + std::vector<Arrival>{{6, 1}, {3, 2}, {6, 2}, {4, 3}, {6, 3}, {5, 1}, {6, 4}}, {5, 6}, 0, 0, 3},
        {"a frame whose first packet is lost", whole(1) + std::vector<Arrival>{{2, 2}, {2, 3}, {2, 4}} + whole(3),
         {1, 3}, 1, 1, 0},
        {"a repeated middle packet", whole(1) + std::vector<Arrival>{{2, 1}, {2, 2}, {2, 2}, {2, 3}, {2, 4}}, {1, 2},
         0, 0, 1},
        {"a short packet", whole(1) + std::vector<Arrival>{{2, 1}, {2, 2, 3}, {2, 3}, {2, 4}} + whole(3), {1, 3}, 1, 1,
         0},
        {"packet 0 and numbers beyond the frame", std::vector<Arrival>{{1, 1}, {1, 0}, {1, 5}, {1, 2}, {1, 3}, {1, 4}},
         {1}, 0, 0, 0},
        {"ids wrap from 255 to 0", whole(254) + whole(255) + whole(0), {254, 255, 0}, 0, 0, 0},
        {"a frame of another size, sent before the window changed",
         std::vector<Arrival>{{1, 1}, {1, 2}, {1, 3}, {1, 4, 50}} + whole(2), {2}, 0, 0, 0},
        {"capture joins a frame halfway", std::vector<Arrival>{{7, 3}, {7, 4}} + whole(8), {8}, 0, 0, 0},
        {"a restart of the numbering in the middle of a frame",
         std::vector<Arrival>{{1, 1}, {1, 2}, kRestart, {1, 3}, {1, 4}} + whole(2), {2}, 0, 0, 0},
        {"a camera whose ids went back is followed from the eighth packet in a row",
         whole(100) + whole(10) + whole(11) + whole(12), {100, 12}, 0, 0, 7},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Not cleared between frames: if a frame were called complete with a packet missing, bytes
        // of the frame before would remain and idOfFrame() would give -1.
        std::vector<uint8_t> target(size_t(kPacketsPerFrame - 1) * kPayload + kLastBytes, 0);
        PacketAssembler assembler;
        assembler.configure(kPacketsPerFrame, kPayload, kLastBytes, target.data());
        // The counters belong to the caller and are passed to accept(), so a new set for each case
        // starts from zero.
        PacketAssembler::Counters counters;
        std::vector<int> delivered;
        for (const Arrival& a : c.arrivals) {
            // The negative id of kRestart is not a packet but a call between two packets.
            if (a.id < 0) {
                assembler.restartNumbering();
                continue;
            }
            const auto frame = packet(a.id, a.number, a.bytes < 0 ? payloadOf(a.number) : a.bytes);
            if (assembler.accept(frame.data(), frame.size(), counters) == Result::Complete) {
                EXPECT_TRUE(assembler.frameComplete());
                // Read before nextFrame(), while the target still belongs to the completed frame.
                delivered.push_back(idOfFrame(target));
                assembler.nextFrame();
            }
        }
        EXPECT_EQ(delivered, c.delivered) << "-1 marks a frame of mixed packets";
        EXPECT_EQ(counters.packetsLost, c.lost) << "packets lost";
        EXPECT_EQ(counters.framesDamaged, c.damaged) << "frames damaged";
        EXPECT_EQ(counters.strayPackets, c.strays) << "stray packets";
    }
}

TEST(PacketAssembler, ClassifiesStoredStrayAndIgnoredPackets)
{
    std::vector<uint8_t> target(size_t(kPacketsPerFrame - 1) * kPayload + kLastBytes, 0);
    PacketAssembler assembler;
    assembler.configure(kPacketsPerFrame, kPayload, kLastBytes, target.data());
    PacketAssembler::Counters counters;
    // Packet 3 is stored before packet 2, and completion comes with the fourth distinct packet. A
    // repeat and an older id are strays, number 0 is ignored, and none of these three changes the
    // stored count.
    const struct {
        int id, number;
        Result result;
        int stored;
    } steps[] = {
        {1, 1, Result::Stored, 1}, {1, 1, Result::Stray, 1},    {0, 3, Result::Stray, 1}, {1, 0, Result::Ignore, 1},
        {1, 3, Result::Stored, 2}, {1, 2, Result::Stored, 3},   {1, 4, Result::Complete, 4},
    };
    for (const auto& step : steps) {
        const auto frame = packet(step.id, step.number, payloadOf(step.number));
        EXPECT_EQ(assembler.accept(frame.data(), frame.size(), counters), step.result)
            << "frame " << step.id << " packet " << step.number;
        EXPECT_EQ(assembler.storedPackets(), step.stored) << "frame " << step.id << " packet " << step.number;
    }
    // Long enough for a header, but byte 14 is 'Z' and not 'j'.
    const std::vector<uint8_t> notAnImagePacket(40, 'Z');
    EXPECT_EQ(assembler.accept(notAnImagePacket.data(), notAnImagePacket.size(), counters), Result::Ignore);
}

TEST(PacketAssembler, StoresEachPayloadAtItsPlaceThroughTheTable)
{
    // 10 bytes in packets of 4: the last packet holds 2.
    std::vector<uint8_t> target(10, 0xEE);
    uint8_t table[256];
    // An inverting table makes a skipped lookup visible: id 7 becomes 248 and the numbers 1, 2, 3
    // become 254, 253, 252.
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(255 - i);
    PacketAssembler assembler;
    assembler.configure(3, kPayload, 2, target.data());
    assembler.setTable(table);
    PacketAssembler::Counters counters;
    // Packet 3 comes before packet 2, so the place must follow from the number and not from the
    // order of arrival.
    for (int n : {1, 3, 2}) {
        const auto frame = packet(7, n, n == 3 ? 2 : kPayload);
        assembler.accept(frame.data(), frame.size(), counters);
    }
    EXPECT_TRUE(assembler.frameComplete());
    EXPECT_EQ(target, (std::vector<uint8_t>{248, 254, 248, 254, 248, 253, 248, 253, 248, 252}));
}

TEST(PacketAssembler, LastPacketOfAnExactFrameCarriesAFullPayload)
{
    std::vector<uint8_t> target(8, 0);
    PacketAssembler assembler;
    // A last length of 0 is the remainder of 8 bytes in packets of 4 and stands for a full last
    // packet, not an empty one.
    assembler.configure(2, kPayload, 0, target.data());
    PacketAssembler::Counters counters;
    for (int n : {1, 2}) {
        const auto frame = packet(1, n, kPayload);
        assembler.accept(frame.data(), frame.size(), counters);
    }
    // Packet 1 gives 1, 1, 1, 1 and packet 2 gives 1, 2, 1, 2, so the second half proves that the
    // last payload was stored whole.
    EXPECT_EQ(target, (std::vector<uint8_t>{1, 1, 1, 1, 1, 2, 1, 2}));
}
