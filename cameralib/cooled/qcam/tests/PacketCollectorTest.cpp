// The GigE packet collector against schedules of packets as a wire delivers them: every
// frame handed on holds the packets of one frame of the camera, in their places, whatever
// number the stream starts from, and strays are dropped and counted.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "PacketCollector.h"

namespace qcam {
namespace {

constexpr std::size_t kPacket = protocol::gige::kPacketData;
constexpr std::uint32_t kPacketsPerFrame = 4;

// One packet on the wire: packet `index` of camera frame `frame`, numbered from the
// stream's first number; a stray carries a number of its own.
struct Sent {
    int frame;
    std::uint32_t index;
    std::uint32_t strayNumber = 0;
};

Sent stray(std::uint32_t number)
{
    return {-1, 0, number};
}

struct Schedule {
    const char* label;
    std::uint32_t firstNumber;
    std::vector<Sent> packets;
    std::vector<int> delivered;  // the camera frames handed on, in order
    int strays;                  // -1: not looked at
};

void PrintTo(const Schedule& s, std::ostream* out)
{
    *out << s.label;
}

class Schedules : public ::testing::TestWithParam<Schedule> {};

std::vector<Sent> frames(std::initializer_list<int> ids)
{
    std::vector<Sent> packets;
    for (int id : ids)
        for (std::uint32_t i = 0; i < kPacketsPerFrame; ++i) packets.push_back({id, i});
    return packets;
}

std::vector<Sent> operator+(std::vector<Sent> a, const std::vector<Sent>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(Schedules, EveryFrameHandedOnIsOneFrameOfTheCamera)
{
    const Schedule& s = GetParam();
    std::vector<std::uint8_t> raw(kPacketsPerFrame * kPacket, 0);
    PacketCollector collector(raw.data(), raw.size());
    collector.restart();
    std::vector<int> delivered;
    for (const Sent& sent : s.packets) {
        // The payload names the packet: frame and index (a stray: 0xEE).
        std::vector<std::uint8_t> payload(kPacket, 0xEE);
        const bool isStray = sent.frame < 0;
        if (!isStray) {
            payload[0] = static_cast<std::uint8_t>(sent.frame);
            payload[1] = static_cast<std::uint8_t>(sent.index);
        }
        const std::uint32_t number =
            isStray ? sent.strayNumber : s.firstNumber + static_cast<std::uint32_t>(sent.frame) * kPacketsPerFrame + sent.index;
        collector.add(number, payload.data());
        if (!collector.complete()) continue;
        const int frame = raw[0];
        for (std::uint32_t i = 0; i < kPacketsPerFrame; ++i) {
            ASSERT_EQ(raw[i * kPacket], frame) << "packet " << i << " of a frame handed on belongs to another frame";
            ASSERT_EQ(raw[i * kPacket + 1], i) << "packet " << i << " out of its place";
        }
        delivered.push_back(frame);
        collector.frameTaken();
    }
    EXPECT_EQ(delivered, s.delivered);
    if (s.strays >= 0) {
        EXPECT_EQ(collector.strayCount(), static_cast<std::uint32_t>(s.strays));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Collector, Schedules,
    ::testing::Values(
        Schedule{"a stream starting at 1000", 1000, frames({0, 1, 2}), {0, 1, 2}, 0},
        Schedule{"numbers wrapping inside a frame", 0xFFFFFFFA, frames({0, 1, 2}), {0, 1, 2}, 0},
        Schedule{"a stream starting at 2^31 - 16", 0x7FFFFFF0, frames({0, 1, 2, 3, 4, 5}), {0, 1, 2, 3, 4, 5}, 0},
        Schedule{"a stray far ahead in the middle of a frame", 0,
                 std::vector<Sent>{{0, 0}, {0, 1}, stray(4000), {0, 2}, {0, 3}} + frames({1}), {0, 1}, 1},
        Schedule{"a stray before the stream's first packet", 0, std::vector<Sent>{stray(900)} + frames({0, 1}), {0, 1}, -1},
        Schedule{"a late packet of the frame before", 50,
                 frames({0}) + std::vector<Sent>{{1, 0}, {1, 1}, {0, 3}, {1, 2}, {1, 3}} + frames({2}), {0, 1, 2}, 1},
        Schedule{"a packet sent twice", 0, std::vector<Sent>{{0, 0}, {0, 1}, {0, 1}, {0, 2}, {0, 3}}, {0}, 0},
        Schedule{"a lost middle packet", 0, std::vector<Sent>{{0, 0}, {0, 1}, {0, 3}} + frames({1}), {1}, 0},
        Schedule{"a frame lost whole", 7, frames({0, 2, 3}), {0, 2, 3}, 0},
        Schedule{"several frames lost across the wrap", 0xFFFFFF00, frames({0}) + frames({70, 71}),
                 {0, 70, 71}, 0},
        Schedule{"middle packets swapped", 0, std::vector<Sent>{{0, 0}, {0, 2}, {0, 1}, {0, 3}}, {0}, 0}),
    [](const ::testing::TestParamInfo<Schedule>& info) {
        std::string name;
        for (const char* c = info.param.label; *c != '\0'; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// Frames that open with a pattern begin at it, wherever the numbers lie; a late copy of an
// earlier frame's opening packet does not restart the frame in progress.
TEST(PacketCollector, FramesOpeningWithAPatternBeginThere)
{
    std::vector<std::uint8_t> raw(kPacketsPerFrame * kPacket, 0);
    PacketCollector collector(raw.data(), raw.size());
    collector.openWithPattern();
    collector.restart();
    const auto packet = [](std::uint8_t value) { return std::vector<std::uint8_t>(kPacket, value); };
    // Before the first opening packet, nothing is kept.
    EXPECT_FALSE(collector.add(98, packet(9).data()));
    EXPECT_FALSE(collector.add(99, packet(9).data()));
    EXPECT_TRUE(collector.add(100, packet(1).data(), true));
    EXPECT_TRUE(collector.add(101, packet(2).data()));
    EXPECT_FALSE(collector.add(96, packet(7).data(), true)) << "a late opening packet of an earlier frame";
    EXPECT_TRUE(collector.add(102, packet(3).data()));
    EXPECT_TRUE(collector.add(103, packet(4).data()));
    ASSERT_TRUE(collector.complete());
    for (std::uint32_t i = 0; i < kPacketsPerFrame; ++i) EXPECT_EQ(raw[i * kPacket], i + 1);
    EXPECT_EQ(collector.strayCount(), 3u);
    collector.frameTaken();
    // The next frame opens 10 numbers later: it begins there.
    EXPECT_FALSE(collector.add(114, packet(5).data(), true));
    for (std::uint8_t i = 1; i < 4; ++i) collector.add(114 + i, packet(5 + i).data());
    ASSERT_TRUE(collector.complete());
    EXPECT_EQ(raw[0], 5);
    EXPECT_EQ(raw[3 * kPacket], 8);
    EXPECT_EQ(collector.missing(), std::vector<std::uint32_t>{});
}

}  // namespace
}  // namespace qcam
