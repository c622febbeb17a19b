#include <gtest/gtest.h>

#include "PacketCollector.h"

namespace qcam {
namespace {

constexpr std::size_t kPacket = protocol::gige::kPacketData;

std::vector<std::uint8_t> packetOf(std::uint8_t value)
{
    return std::vector<std::uint8_t>(kPacket, value);
}

TEST(PacketCollector, PlacesPacketsByNumberAcrossTheWrapOfTheCount)
{
    std::vector<std::uint8_t> raw(4 * kPacket, 0);
    PacketCollector collector(raw.data(), raw.size());
    collector.frameOpensWith(0xFFFFFFFE);
    // Out of order, over the wrap: indexes 3, 0, 2, 1.
    for (std::uint32_t number : {1u, 0xFFFFFFFEu, 0u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(collector.add(number, packetOf(static_cast<std::uint8_t>(number + 2)).data()));
    }
    EXPECT_TRUE(collector.complete());
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(raw[i * kPacket], i) << i;
}

TEST(PacketCollector, OlderPacketsAreDroppedAndLaterOnesStartTheNextFrame)
{
    std::vector<std::uint8_t> raw(3 * kPacket, 0);
    PacketCollector collector(raw.data(), raw.size());
    collector.restart();
    EXPECT_TRUE(collector.add(0, packetOf(1).data()));
    EXPECT_TRUE(collector.add(0, packetOf(1).data()));  // twice: counts once
    EXPECT_FALSE(collector.complete());
    EXPECT_EQ(collector.missing(), (std::vector<std::uint32_t>{1, 2}));
    // Packet 4 is index 1 of the next frame: this one is abandoned.
    EXPECT_TRUE(collector.add(4, packetOf(5).data()));
    EXPECT_EQ(collector.missing(), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_FALSE(collector.add(1, packetOf(2).data()));  // of the frame before
    EXPECT_TRUE(collector.add(3, packetOf(4).data()));
    EXPECT_TRUE(collector.add(5, packetOf(6).data()));
    EXPECT_TRUE(collector.complete());
    EXPECT_EQ(raw[2 * kPacket], 6);
}

}  // namespace
}  // namespace qcam
