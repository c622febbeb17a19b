// The GigE packet collector against a camera's stream through a wire with ordinary faults,
// on both roads: every frame handed on is one camera frame with each packet in its own slot,
// and a fault costs no more than the frame it took a packet from.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CollectorWire.h"
#include "PacketCollector.h"

namespace qcam::testing {
namespace {

struct Schedule {
    const char* label;
    std::uint32_t packetsPerFrame;
    std::uint32_t firstNumber;  // of the camera's first frame
    std::function<void(FaultyWire&)> play;
    std::set<std::uint32_t> lost;  // camera frames not handed on
};

void PrintTo(const Schedule& schedule, std::ostream* out)
{
    *out << schedule.label;
}

// Copies of two camera packets `apart` numbers apart arrive `gap` packets apart, the first
// `age` packets old.
void lateCopies(FaultyWire& wire, std::uint32_t age, std::uint32_t gap, std::uint32_t apart)
{
    wire.repeatLate(age);
    wire.passPackets(gap);
    wire.repeatLate(age + gap - apart);
}

std::vector<Schedule> schedules()
{
    constexpr std::uint32_t kWrap = 0;  // numbers are 32-bit: the count wraps here
    return {
        {"the first packet after the start lost", 8, 0, [](FaultyWire& w) { w.lose(); w.passTo(6); }, {0}},
        {"the fifth packet after the start lost", 8, 0,
         [](FaultyWire& w) { w.passPackets(4); w.lose(); w.passTo(6); }, {0}},
        {"the last packet of a frame lost", 16, 0,
         [](FaultyWire& w) { w.passPackets(2 * 16 + 15); w.lose(); w.passTo(6); }, {2}},
        {"three frames lost whole", 8, 0,
         [](FaultyWire& w) {
             w.passTo(2);
             for (int i = 0; i < 3 * 8; ++i) w.lose();
             w.passTo(8);
         },
         {2, 3, 4}},
        {"an immediate duplicate", 8, 0, [](FaultyWire& w) { w.passPackets(11); w.passTwice(); w.passTo(6); }, {}},
        {"two late duplicates in order", 8, 0,
         [](FaultyWire& w) { w.passPackets(35); lateCopies(w, 20, 0, 1); w.passTo(8); }, {}},
        {"two late duplicates in order, 150 to 230 packets old", 75, 0,
         [](FaultyWire& w) { w.passPackets(250); lateCopies(w, 200, 0, 1); w.passTo(8); }, {}},
        {"two late duplicates a frame apart in time", 8, 0,
         [](FaultyWire& w) { w.passPackets(34); lateCopies(w, 20, 8, 1); w.passTo(8); }, {}},
        {"two late duplicates a frame apart in number", 16, 0,
         [](FaultyWire& w) { w.passPackets(70); lateCopies(w, 40, 0, 16); w.passTo(8); }, {}},
        {"the next frame's first two packets overtake the last three", 8, 0,
         [](FaultyWire& w) {
             w.passPackets(2 * 8 + 5);
             for (int i = 0; i < 3; ++i) w.holdBack(2);
             w.passTo(6);
         },
         {}},
        {"a packet held back by four across a frame's end", 16, 0,
         [](FaultyWire& w) { w.passPackets(31); w.holdBack(4); w.passTo(6); }, {}},
        {"one stray far ahead", 8, 0, [](FaultyWire& w) { w.passPackets(19); w.strayAhead(false); w.passTo(6); }, {}},
        {"a stray with the opening pattern first after the start", 8, 0,
         [](FaultyWire& w) { w.strayAhead(true); w.passTo(6); }, {}},
        {"silence inside a frame", 8, 0, [](FaultyWire& w) { w.passPackets(19); w.pause(); w.passTo(6); }, {2}},
        {"a restart inside a frame", 8, 0, [](FaultyWire& w) { w.passPackets(19); w.restart(); w.passTo(6); }, {2}},
        {"1 % random late duplicates over 2,000 frames", 16, 0,
         [](FaultyWire& w) {
             std::mt19937 random(45);
             while (w.framesBegun() < 2000) {
                 w.pass();
                 if (random() % 100 == 0) w.repeatLate(1 + random() % 230);
             }
             w.passTo(2000);
         },
         {}},
        {"a stream across 2^32 with a reorder and a loss there", 16, kWrap - 3 * 16 - 5,
         [](FaultyWire& w) {
             w.passPackets(3 * 16 - 2);
             w.holdBack(3);
             w.passPackets(4);
             w.lose();
             w.passTo(8);
         },
         {3}},
    };
}

std::string nameOf(Road road, const char* label)
{
    std::string name = road == Road::First ? "FirstRoad_" : "SecondRoad_";
    for (const char* c = label; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

class PacketCollectorUnderFaults : public ::testing::TestWithParam<std::tuple<Road, Schedule>> {};

TEST_P(PacketCollectorUnderFaults, EveryFrameHandedOnIsOneCameraFrame)
{
    const auto& [road, schedule] = GetParam();
    ReaderDrive drive(road, schedule.packetsPerFrame);
    FaultyWire wire(drive, schedule.packetsPerFrame, schedule.firstNumber);
    schedule.play(wire);
    EXPECT_EQ(drive.wrongFrames(), 0) << drive.firstWrong();
    std::vector<std::uint32_t> expected;
    for (std::uint32_t frame = 0; frame < wire.framesBegun(); ++frame)
        if (schedule.lost.count(frame) == 0) expected.push_back(frame);
    EXPECT_EQ(drive.delivered(), expected);
}

INSTANTIATE_TEST_SUITE_P(Schedules, PacketCollectorUnderFaults,
                         ::testing::Combine(::testing::Values(Road::First, Road::Second),
                                            ::testing::ValuesIn(schedules())),
                         [](const ::testing::TestParamInfo<std::tuple<Road, Schedule>>& info) {
                             return nameOf(std::get<0>(info.param), std::get<1>(info.param).label);
                         });

}  // namespace
}  // namespace qcam::testing
