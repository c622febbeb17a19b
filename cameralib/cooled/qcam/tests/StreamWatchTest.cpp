// The clock of a GigE reader's stream: what it tells the reader at each moment after a stream
// start, a packet or a frame, across the wrap of the 32-bit millisecond ticks too.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "LabelName.h"
#include "StreamWatch.h"

namespace qcam {

static void PrintTo(StreamWatch::Verdict verdict, std::ostream* out)
{
    constexpr const char* kNames[] = {"Wait", "Silence", "NoPacket", "Stalled", "Silent"};
    *out << kNames[static_cast<int>(verdict)];
}

namespace {

using Verdict = StreamWatch::Verdict;

// Silence 100 ms, the first packet within 620 ms of a start (and any packet within 620 ms of
// the last), a frame within 1560 ms; a frame's exposure and readout 520 ms.
constexpr StreamWatch::Timing kTiming{100, 620, 1560, 520};

struct WatchCase {
    const char* label;
    std::uint32_t start;                             // the stream start's tick
    std::function<void(StreamWatch&, std::uint32_t)> events;  // after the start; given the start's tick
    std::uint32_t at;                                // ms after the start
    bool collecting;
    Verdict verdict;
    std::uint32_t takenInLag = 0;  // how far behind `at` the transport has taken in what came
};

void PrintTo(const WatchCase& c, std::ostream* out)
{
    *out << c.label;
}

std::vector<WatchCase> cases()
{
    const auto nothing = [](StreamWatch&, std::uint32_t) {};
    const auto heardAt10 = [](StreamWatch& watch, std::uint32_t start) {
        watch.packetArrived(start + 10);
        watch.packetPlaced(start + 10);
    };
    // A frame at 200 ms, and packets every 10 ms up to `until` ms after the start that fill
    // slots or not.
    const auto packetsUntil = [](std::uint32_t until, bool filling = false) {
        return [until, filling](StreamWatch& watch, std::uint32_t start) {
            watch.packetPlaced(start + 10);
            watch.frameHandedOn(start + 200);
            for (std::uint32_t t = 210; t <= until; t += 10) {
                watch.packetArrived(start + t);
                if (filling) watch.packetPlaced(start + t);
            }
        };
    };
    const auto packetsWithoutStream = [](StreamWatch& watch, std::uint32_t start) {
        for (std::uint32_t t = 10; t < 700; t += 10) watch.packetArrived(start + t);
    };
    constexpr std::uint32_t kNearWrap = 0xFFFFFF00;
    return {
        {"nothing yet", 0, nothing, 619, false, Verdict::Wait},
        {"no packet within 620 ms", 0, nothing, 620, false, Verdict::NoPacket},
        {"no packet within 620 ms, across the wrap of the ticks", kNearWrap, nothing, 620, false, Verdict::NoPacket},
        {"only packets of no stream within 620 ms", 0, packetsWithoutStream, 620, false, Verdict::NoPacket},
        {"a packet of the stream, then 99 ms of silence", 0, heardAt10, 109, true, Verdict::Wait},
        {"a packet of the stream, then 100 ms of silence", 0, heardAt10, 110, true, Verdict::Silence},
        {"100 ms of silence with nothing collected", 0, heardAt10, 110, false, Verdict::Wait},
        {"packets but none in a slot and no frame for 1559 ms", 0, packetsUntil(1750), 1759, false, Verdict::Wait},
        {"packets but none in a slot and no frame for 1560 ms", 0, packetsUntil(1750), 1760, false,
         Verdict::Stalled},
        {"packets but none in a slot and no frame for 1560 ms, across the wrap", kNearWrap, packetsUntil(1750), 1760,
         false, Verdict::Stalled},
        {"packets filling slots but no frame for 1560 ms", 0, packetsUntil(1750, true), 1760, true, Verdict::Wait},
        // Silence is no stall: a camera that streamed and then sent nothing is started anew
        // (with its settings, which it may have lost) at 620 ms, inside a frame or not.
        {"no packet and no frame for 1560 ms", 0, packetsUntil(200), 1760, false, Verdict::Silent},
        {"no packet and no frame for 1560 ms, inside a frame", 0, packetsUntil(200), 1760, true,
         Verdict::Silent},
        {"a packet of the stream, then 619 ms without any", 0, heardAt10, 629, false, Verdict::Wait},
        {"a packet of the stream, then 620 ms without any", 0, heardAt10, 630, false, Verdict::Silent},
        {"a packet of the stream, then 620 ms without any, inside a frame", 0, heardAt10, 630, true,
         Verdict::Silent},
        {"a frame, then 620 ms without any packet, across the wrap", kNearWrap, packetsUntil(200), 820, false,
         Verdict::Silent},
        {"packets but none in a slot and no frame for 1560 ms, inside a frame", 0, packetsUntil(1750), 1760, true,
         Verdict::Stalled},
        // The camera is silent only for as long as the transport has looked at what came.
        {"100 ms after a packet, the transport 1 ms behind", 0, heardAt10, 110, true, Verdict::Wait, 1},
        {"300 ms after a packet, the transport 200 ms behind", 0, heardAt10, 310, true, Verdict::Silence, 200},
        {"620 ms after the start, the transport 1 ms behind", 0, nothing, 620, false, Verdict::Wait, 1},
        {"620 ms after a packet, the transport 1 ms behind", 0, heardAt10, 630, false, Verdict::Wait, 1},
        {"620 ms after a packet, the transport 1 ms behind, across the wrap", kNearWrap, heardAt10, 630, false,
         Verdict::Wait, 1},
    };
}

class StreamWatchAt : public ::testing::TestWithParam<WatchCase> {};

TEST_P(StreamWatchAt, TellsWhatTheReaderDoes)
{
    const WatchCase& c = GetParam();
    StreamWatch watch;
    watch.streamStarted(c.start, kTiming);
    c.events(watch, c.start);
    EXPECT_EQ(watch.check(c.start + c.at, c.collecting, c.start + c.at - c.takenInLag), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Moments, StreamWatchAt, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<WatchCase>& info) {
                             return ovik::testing::labelName(info.param.label);
                         });

}  // namespace
}  // namespace qcam
