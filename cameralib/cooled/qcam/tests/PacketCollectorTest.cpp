// The GigE readers' collection (GigEStream over the packet collector) against a camera's
// stream through a wire with faults, on both roads: every frame handed on is one camera frame
// with each packet in its own slot, frames are handed on in the camera's order and each once,
// a fault costs no more than the frames listed, and frames come again within a second of
// each fault (of the model's time).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CollectorWire.h"
#include "LabelName.h"

namespace qcam::testing {
namespace {

struct Schedule {
    Schedule(const char* label, std::uint32_t packetsPerFrame, std::function<void(FaultyWire&)> play,
             std::set<std::uint32_t> lost)
        : label(label), packetsPerFrame(packetsPerFrame), play(std::move(play)), lost(std::move(lost))
    {
    }
    Schedule& secondRoadLoses(std::set<std::uint32_t> frames)
    {
        lostOnSecondRoad = std::move(frames);
        return *this;
    }
    Schedule& numberedFrom(std::uint32_t number)
    {
        firstNumber = number;
        return *this;
    }
    Schedule& armedForEachFrame()
    {
        arming = Arming::PerFrame;
        return *this;
    }
    Schedule& recoversWithin(std::uint64_t us)
    {
        recoveryUs = us;
        return *this;
    }
    Schedule& firstRoadOnly()
    {
        bothRoads = false;
        return *this;
    }

    const char* label;
    std::uint32_t packetsPerFrame;
    std::function<void(FaultyWire&)> play;
    std::set<std::uint32_t> lost;  // camera frames not handed on
    std::optional<std::set<std::uint32_t>> lostOnSecondRoad;  // where the second road loses others
    std::uint32_t firstNumber = 0;  // of the camera's first packet after a stream start
    Arming arming = Arming::Live;   // armed for each frame: the first road only
    bool bothRoads = true;
    std::uint64_t recoveryUs = model::kRecoveryUs;  // frames come again within this long of a fault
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

// The camera goes on with `stale` packets of its stream past a restart that a setting makes
// after `before` packets; the wire passes up to the start of frame `end`.
std::function<void(FaultyWire&)> staleBurst(std::uint32_t before, std::uint32_t stale, std::uint32_t end)
{
    return [=](FaultyWire& w) {
        w.passPackets(before);
        w.keepSendingPastStart(stale);
        w.settingChanged();
        w.passTo(end);
    };
}

// The camera streams up to frame `before` and five packets of it, a setting restarts it, ten
// frames of the new numbering come and `into` packets of the next; then the last `count`
// packets of the stream before arrive, ahead of the new numbering, alone or amid the camera's,
// and the camera streams ten frames more (sixty where the stream before was long).
std::function<void(FaultyWire&)> staleAhead(std::uint32_t before, std::uint32_t into, std::uint32_t count,
                                            bool amidStream = false)
{
    return [=](FaultyWire& w) {
        w.passTo(before);
        w.passPackets(5);
        w.settingChanged();
        w.passTo(before + 11);
        w.passPackets(into);
        EXPECT_EQ(w.staleAhead(count, amidStream), count) << "packets of the stream before that came";
        w.passTo(before + (before > 1000 ? 71 : 21));
    };
}

// So, but the client stops the capture and begins another, which knows how far the camera's
// numbering reached in the capture before, or not.
std::function<void(FaultyWire&)> staleAheadAfterBegin(std::uint32_t before, std::uint32_t into, std::uint32_t count,
                                                      Numbering known)
{
    return [=](FaultyWire& w) {
        w.passTo(before);
        w.passPackets(5);
        w.stopAndBegin(Arming::Live, known);
        w.passTo(before + 11);
        w.passPackets(into);
        EXPECT_EQ(w.staleAhead(count), count) << "packets of the capture before that came";
        w.passTo(before + (before > 1000 ? 71 : 21));
    };
}

// The capture before reached frame 14, packet 4 (number 1,054 of its numbering) when it was
// stopped; the one begun streams its frame `frame` (a camera frame 15 further), `into` packets
// of it, when the last `count` packets of the capture before arrive in one burst: they begin
// behind the frame in progress and go on into its slots and beyond.
std::function<void(FaultyWire&)> staleIntoFrameAfterBegin(std::uint32_t frame, std::uint32_t into,
                                                          std::uint32_t count, bool senderPauses = false)
{
    return [=](FaultyWire& w) {
        w.passTo(14);
        w.passPackets(5);
        w.stopAndBegin(Arming::Live);
        w.passTo(frame + 15);
        w.passPackets(into);
        EXPECT_EQ(w.staleIntoFrameInProgress(count, senderPauses), count) << "packets of the capture before that came";
        w.passTo(frame + 25);
    };
}

// At frame `frame`, and `into` packets of it, `count` packets of no frame numbered in a row far
// ahead, alone or amid the camera's.
std::function<void(FaultyWire&)> strayRun(std::uint32_t frame, std::uint32_t into, std::uint32_t count,
                                          bool amidStream = false)
{
    return [=](FaultyWire& w) {
        w.passTo(frame);
        w.passPackets(into);
        EXPECT_EQ(w.strayRunAhead(count, amidStream), count) << "packets of no frame that came";
        w.passTo(frame + 8);
    };
}

std::function<void(FaultyWire&)> everyPacketTwice(int packets)
{
    return [=](FaultyWire& w) {
        for (int packet = 0; packet < packets; ++packet) w.passTwice();
    };
}

std::set<std::uint32_t> framesFrom(std::uint32_t first, std::uint32_t last)
{
    std::set<std::uint32_t> frames;
    for (std::uint32_t frame = first; frame <= last; ++frame) frames.insert(frame);
    return frames;
}

std::vector<Schedule> schedules()
{
    constexpr std::uint32_t kWrap = 0;  // numbers are 32-bit: the count wraps here
    return {
        Schedule{"the first packet after the start lost", 8, [](FaultyWire& w) { w.lose(); w.passTo(6); }, {0}},
        Schedule{"the fifth packet after the start lost", 8,
         [](FaultyWire& w) { w.passPackets(4); w.lose(); w.passTo(6); }, {0}},
        Schedule{"the last packet of a frame lost", 16,
         [](FaultyWire& w) { w.passPackets(2 * 16 + 15); w.lose(); w.passTo(6); }, {2}},
        Schedule{"three frames lost whole", 8,
         [](FaultyWire& w) {
             w.passTo(2);
             for (int i = 0; i < 3 * 8; ++i) w.lose();
             w.passTo(8);
         },
         {2, 3, 4}},
        Schedule{"an immediate duplicate", 8, [](FaultyWire& w) { w.passPackets(11); w.passTwice(); w.passTo(6); }, {}},
        Schedule{"two late duplicates in order", 8,
         [](FaultyWire& w) { w.passPackets(35); lateCopies(w, 20, 0, 1); w.passTo(8); }, {}},
        Schedule{"two late duplicates in order, 150 to 230 packets old", 75,
         [](FaultyWire& w) { w.passPackets(250); lateCopies(w, 200, 0, 1); w.passTo(8); }, {}},
        Schedule{"two late duplicates a frame apart in time", 8,
         [](FaultyWire& w) { w.passPackets(34); lateCopies(w, 20, 8, 1); w.passTo(8); }, {}},
        Schedule{"two late duplicates a frame apart in number", 16,
         [](FaultyWire& w) { w.passPackets(70); lateCopies(w, 40, 0, 16); w.passTo(8); }, {}},
        Schedule{"the next frame's first two packets overtake the last three", 8,
         [](FaultyWire& w) {
             w.passPackets(2 * 8 + 5);
             for (int i = 0; i < 3; ++i) w.holdBack(2);
             w.passTo(6);
         },
         {}},
        // Frame 2 lost its last packet; frame 3's first seven wait in the hold, and nine copies of
        // its first come before its eighth fills the hold. A copy changes nothing held: the jump
        // to frame 3 keeps the seven, which came just before the first one.
        Schedule{"the next frame's first packet nine times again while the frame in progress lacks its last", 16,
         [](FaultyWire& w) {
             w.passPackets(2 * 16 + 15);
             w.lose();
             w.passPackets(7);
             for (int copy = 0; copy < 9; ++copy) w.repeatLate(7);
             w.passTo(8);
         },
         {2}},
        Schedule{"a packet held back by four across a frame's end", 16,
         [](FaultyWire& w) { w.passPackets(31); w.holdBack(4); w.passTo(6); }, {}},
        Schedule{"one stray far ahead", 8, [](FaultyWire& w) { w.passPackets(19); w.straysAhead(1); w.passTo(6); }, {}},
        Schedule{"a stray with the opening pattern first after the start", 8,
         [](FaultyWire& w) { w.straysAhead(1, true); w.passTo(6); }, {}},
        // Only a held packet that another confirms moves the collection: eight strays fill the
        // hold, and none of them is followed.
        Schedule{"eight strays in a row far ahead", 16,
         [](FaultyWire& w) { w.passPackets(20); w.straysAhead(8); w.passTo(6); }, {}},
        Schedule{"eight strays in a row with the opening pattern", 16,
         [](FaultyWire& w) { w.passPackets(20); w.straysAhead(8, true); w.passTo(6); }, {}},
        // The first road's live frame is given up after 100 ms; the second road's waits.
        Schedule{"silence inside a frame", 8, [](FaultyWire& w) { w.passPackets(19); w.pause(150); w.passTo(6); }, {2}}.secondRoadLoses({}),
        Schedule{"a restart inside a frame", 8,
         [](FaultyWire& w) { w.passPackets(19); w.settingChanged(); w.passTo(6); }, {2}},
        // The camera takes no arm at the restart: 620 ms without a packet start it anew.
        Schedule{"a lost arm at a restart", 16,
         [](FaultyWire& w) { w.passPackets(20); w.loseArm(); w.settingChanged(); w.passTo(6); }, {1}},
        // The new stream's first frame is lost whole: on the first road the later ones lie ahead
        // of it and are not taken until 620 ms without a packet of the new stream start it
        // anew (the second road anchors at the next frame start). The camera
        // begins frame 2 20 ms after the start, and one every 21.6 ms (16 packets of 0.1 ms
        // and 20 ms of exposure): frames 2 to 29 begin within the 620 ms.
        Schedule{"the first frame after a restart lost whole", 16,
         [](FaultyWire& w) { w.passTo(2); w.settingChanged(); w.loseFrame(); w.passTo(34); }, framesFrom(2, 29)}
            .secondRoadLoses({2}),
        // The camera goes on with its stream past the start: 11 packets of frame 3 and the
        // first of frame 4; none is taken.
        Schedule{"a stale burst of 12 packets after a restart", 16, staleBurst(3 * 16 + 5, 12, 8), {3, 4}},
        Schedule{"a stale burst of 20 packets of 75-packet frames after a restart", 75, staleBurst(2 * 75 + 60, 20, 6),
                 {2, 3}},
        // At its frame 60 the camera numbers from 0 again: a run of packets behind the frame in
        // progress that goes on for longer than a frame's time (520 ms) moves the collection
        // back. The run begins with frame 60, and frames begin every 21.6 ms (16 packets of
        // 0.1 ms and 20 ms of exposure): the collection follows at frame 85's first packet, 540 ms
        // after the run's first, and takes frames again from frame 86 on.
        Schedule{"the camera renumbers by itself", 16, [](FaultyWire& w) { w.passTo(60); w.renumber(); w.passTo(100); },
                 framesFrom(60, 85)},
        // So, at frame 40: the collection follows at frame 65's first packet (number 400), and
        // a run of 15 packets of no frame in a row far ahead comes right after it. The camera's
        // numbering goes on from 400, and frame 66 is taken (on the second road, anchored anew
        // at its opening pattern).
        Schedule{"the camera renumbers by itself, and packets of no frame in a row come as it is followed", 16,
         [](FaultyWire& w) {
             w.passTo(40);
             w.renumber();
             w.passTo(65);
             w.pass();
             EXPECT_EQ(w.strayRunAhead(15), 15u);
             w.passTo(80);
         },
         framesFrom(40, 65)},
        // Frames 4 to 7 come under numbers behind the frame in progress; frame 8's are those of
        // the frame in progress, which holds none of its packets: frame 8 fills it before a
        // frame's time has passed, and is handed on.
        Schedule{"the camera renumbers by itself after 2^32", 16,
         [](FaultyWire& w) { w.passTo(4); w.renumber(); w.passTo(10); }, {4, 5, 6, 7}}.numberedFrom(kWrap - 2 * 16),
        // Frame 1 comes under frame 0's numbers while frame 0 still waits for its last packet:
        // frame 0 is given up, never completed with frame 1's packet.
        Schedule{"the camera renumbers by itself after a frame that lost its last packet", 16,
         [](FaultyWire& w) {
             w.passPackets(15);
             w.lose();
             w.renumber();
             w.passTo(6);
         },
         {0}},
        // Frame 0 lost its last packet and frame 1 all but its first seven, which wait for frame
        // 0 to be handed on; renumbered, frame 2 lost its last packet too, and frame 3 comes under
        // frame 1's numbers: its packets take the places of frame 1's held packets.
        Schedule{"the camera renumbers by itself after frames that lost packets, the next frame's held", 16,
         [](FaultyWire& w) {
             w.passPackets(15);
             w.lose();
             w.passPackets(7);
             for (int i = 0; i < 9; ++i) w.lose();
             w.renumber();
             w.passPackets(15);
             w.lose();
             w.passTo(8);
         },
         {0, 1, 2}},
        // Frame 5 holds its first packet and lost the rest when the camera numbers anew from 0 at
        // frame 6: frames 6 to 10 come behind it, and late copies of frames 6 and 7 after frame 9
        // break their run. Frame 11 comes under frame 5's numbers without its first packet: the
        // packets behind have outlasted the camera's silence since frame 5's packet came, so frame
        // 5 is given up before frame 11's second packet goes into it, which must not complete it.
        Schedule{"the camera renumbers by itself after a frame that holds its first packet, late copies amid", 16,
         [](FaultyWire& w) {
             w.passTo(5);
             w.pass();
             for (int packet = 1; packet < 16; ++packet) w.lose();
             w.renumber();
             w.passTo(10);
             w.lateBurst(FaultyWire::kBurst + 2 * 16);
             w.passTo(11);
             w.lose();
             w.passTo(16);
         },
         framesFrom(5, 11)},
        // Frames of one packet: ten frames after a restart the camera pauses, and copies of the
        // first eight of them come four times, 200 ms apart. They lie behind the frame in progress
        // near one another for 600 ms, but never go further: copies, not a camera numbering anew.
        Schedule{"the same late copies four times over 600 ms while the camera pauses", 1,
         [](FaultyWire& w) {
             w.passTo(5);
             w.settingChanged();
             w.passTo(15);
             for (int burst = 0; burst < 4; ++burst) {
                 w.pause(200);
                 w.lateBurst(FaultyWire::kBurst);
             }
             w.passTo(25);
         },
         {}},
        // Frame 10 lost its first packet when the camera numbers anew from 0 at frame 11: frames
        // 11 to 20 come behind frame 10, 200 ms in all, and frame 21 comes under frame 10's
        // numbers. Its first packet must not complete frame 10.
        Schedule{"the camera renumbers by itself after a frame that lost its first packet", 4,
         [](FaultyWire& w) {
             w.passTo(10);
             w.lose();
             w.renumber();
             w.passTo(24);
         },
         framesFrom(10, 20)},
        // Frame 10 lost its last packet, and frame 11 waits whole in the hold when the camera
        // numbers anew from 0 at frame 12. Frames 12 to 21 come behind the frame in progress;
        // frame 22 comes under frame 10's numbers and is handed on, and frame 11, held since before
        // the renumbering, must not follow it.
        Schedule{"the camera renumbers by itself while the next frame waits in the hold", 2,
         [](FaultyWire& w) {
             w.passTo(10);
             w.pass();
             w.lose();
             w.pass();
             w.renumber();
             w.passTo(26);
         },
         framesFrom(10, 21)},
        // Past a restart the camera sends the rest of frame 5 and the first packet of frame 6,
        // number 96. The new numbering's frame 7 is lost, frame 8 lacks its first packet, frames
        // 9 to 11 are lost, and frame 12 (80 to 95) anchors the second road; frame 13 comes
        // under number 96 onwards but lacks its first packet. The old frame's first packet,
        // held since before frame 8, must not open frame 13. The first road takes nothing until
        // 620 ms without a packet of the new numbering's first frame start it anew: frames 7 to
        // 34 begin within them (one every 21.6 ms from 20 ms on).
        Schedule{"a frame start sent past a restart where the new numbering lost its own", 16,
         [](FaultyWire& w) {
             w.passTo(5);
             w.passPackets(5);
             w.keepSendingPastStart(12);
             w.settingChanged();
             w.loseFrame();
             w.lose();
             w.passTo(9);
             for (int frame = 9; frame < 12; ++frame) w.loseFrame();
             w.passTo(13);
             w.lose();
             w.passTo(40);
         },
         framesFrom(5, 34)}
            .secondRoadLoses({5, 6, 7, 8, 9, 10, 11, 13}),
        // So, but every packet of the new numbering up to number 96 is lost (frames 7 to 12 and
        // the first packet of frame 13): frame 13's second packet comes 150 ms after the held
        // frame start, which it must not confirm (the camera is never silent inside a frame for
        // 100 ms). The second road anchors at frame 14.
        Schedule{"a frame start sent past a restart, and every packet of the new numbering up to its number lost", 16,
         [](FaultyWire& w) {
             w.passTo(5);
             w.passPackets(5);
             w.keepSendingPastStart(12);
             w.settingChanged();
             w.passPackets(12);
             for (int frame = 7; frame < 13; ++frame) w.loseFrame();
             w.lose();
             w.passTo(40);
         },
         framesFrom(5, 34)}
            .secondRoadLoses(framesFrom(5, 13)),
        // Old packets in order, far more than a frame of them, come at once: copies of packets
        // sent 4.7 to 7.3 frames before (late copies), or the last packets the camera sent
        // before a restart, long after it (stale ones). Neither is the camera numbering anew.
        Schedule{"200 late copies in order from 4 to 8 frames back", 75,
         [](FaultyWire& w) { w.passTo(8); w.passPackets(30); w.lateBurst(550); w.passTo(14); }, {}},
        Schedule{"200 stale packets of the stream before a restart, 40 frames later", 16,
         [](FaultyWire& w) {
             w.passTo(20);
             w.settingChanged();
             w.passTo(60);
             w.passPackets(5);
             w.staleBurst();
             w.passTo(66);
         },
         {}},
        // The camera restarts (a setting) at its frame 43, packet 5, and streams ten frames of 75
        // packets from 0; then the last packets it sent before the restart arrive: they lie 30
        // frames ahead of the new numbering (the last 200 from its frame 40, packet 30, hold
        // its frames 41 and 42 whole), far in the numbers the stream before reached. They move
        // nothing, and the frame in progress, if any, keeps its packets: only frame 43, which
        // the restart cut off, is lost.
        Schedule{"8 packets of the stream before a restart, 30 frames ahead", 75, staleAhead(43, 0, 8), {43}},
        Schedule{"50 packets of the stream before a restart, 30 frames ahead", 75, staleAhead(43, 0, 50), {43}},
        Schedule{"200 packets of the stream before a restart, 30 frames ahead", 75, staleAhead(43, 0, 200), {43}},
        Schedule{"50 packets of the stream before a restart, 30 frames ahead, amid a frame", 75,
                 staleAhead(43, 30, 50), {43}},
        // So, one after each of the camera's packets, as a relay sends them.
        Schedule{"50 packets of the stream before a restart, 30 frames ahead, amid the camera's", 75,
                 staleAhead(43, 30, 50, true), {43}},
        // The stream before reached frame 16: the last packets lie 3 to 6 frames ahead.
        Schedule{"8 packets of the stream before a restart, a few frames ahead", 75, staleAhead(16, 0, 8), {16}},
        Schedule{"50 packets of the stream before a restart, a few frames ahead", 75, staleAhead(16, 0, 50), {16}},
        Schedule{"200 packets of the stream before a restart, a few frames ahead", 75, staleAhead(16, 0, 200), {16}},
        // A camera that streamed for minutes: 4,000 frames of 16 packets; the new numbering's
        // frames come for 60 frames more.
        Schedule{"8 packets of the stream before a restart, 4,000 frames ahead", 16, staleAhead(4000, 0, 8), {4000}},
        Schedule{"50 packets of the stream before a restart, 4,000 frames ahead", 16, staleAhead(4000, 0, 50), {4000}},
        Schedule{"200 packets of the stream before a restart, 4,000 frames ahead", 16, staleAhead(4000, 7, 200),
                 {4000}},
        // So, after a stop and a begin: the capture begun knows how far the camera's numbering
        // reached in the capture before (the library keeps it with the camera). The stream
        // before reached frame 14, 51 or 4,011: the last packets lie 3, 40 or 4,000 frames ahead.
        Schedule{"100 packets of the capture before a begin, 3 frames ahead", 75,
                 staleAheadAfterBegin(14, 0, 100, Numbering::Kept), {14}},
        Schedule{"200 packets of the capture before a begin, 3 frames ahead", 75,
                 staleAheadAfterBegin(14, 0, 200, Numbering::Kept), {14}},
        Schedule{"100 packets of the capture before a begin, 40 frames ahead", 75,
                 staleAheadAfterBegin(51, 0, 100, Numbering::Kept), {51}},
        Schedule{"200 packets of the capture before a begin, 40 frames ahead", 75,
                 staleAheadAfterBegin(51, 0, 200, Numbering::Kept), {51}},
        Schedule{"100 packets of the capture before a begin, 4,000 frames ahead", 16,
                 staleAheadAfterBegin(4011, 0, 100, Numbering::Kept), {4011}},
        Schedule{"200 packets of the capture before a begin, 4,000 frames ahead", 16,
                 staleAheadAfterBegin(4011, 7, 200, Numbering::Kept), {4011}},
        // The capture before reached frame 14, packet 4 (number 1,054 of its numbering) when
        // it was stopped; the one begun streams its frame 13 or 12 (camera frame 28 or 27), 20
        // packets of it, when the last 100 or 200 packets of the capture before arrive in one
        // burst: they begin behind the frame in progress and go on into its slots, where they
        // meet the camera's packets, and beyond: the frame in progress is lost, and the burst
        // fills no other.
        Schedule{"100 packets of the capture before a begin, into the frame in progress", 75,
                 staleIntoFrameAfterBegin(13, 20, 100), {14, 28}},
        Schedule{"200 packets of the capture before a begin, into the frame in progress", 75,
                 staleIntoFrameAfterBegin(13, 20, 200), {14, 28}},
        Schedule{"200 packets of the capture before a begin, into the frame in progress and the next", 75,
                 staleIntoFrameAfterBegin(12, 20, 200), {14, 27}},
        // So, but their sender pauses 8 ms amid the frame in progress: the burst goes on.
        Schedule{"200 packets of the capture before a begin, into the frame in progress, their sender pausing amid it",
                 75, staleIntoFrameAfterBegin(13, 20, 200, true), {14, 28}},
        // The camera's own packets where the stream before a restart reached (frame 40 of 16
        // packets): a frame that lost its last packet costs that frame alone, as anywhere, but a
        // run ahead of frames lost whole is followed only once it has gone on for 100 ms. Frames 46
        // to 48 are lost; frame 49 begins the run, and frames begin every 21.6 ms (16 packets of
        // 0.1 ms and 20 ms of exposure): frame 54's eighth packet, 108.7 ms after frame 49's
        // first, fills the hold once the run has gone on for 100 ms.
        Schedule{"the last packet of a frame lost where the stream before a restart reached", 16,
         [](FaultyWire& w) {
             w.passTo(40);
             w.passPackets(5);
             w.settingChanged();
             w.passTo(45);
             w.passPackets(15);
             w.lose();
             w.passTo(50);
         },
         {40, 45}},
        Schedule{"three frames lost whole where the stream before a restart reached", 16,
         [](FaultyWire& w) {
             w.passTo(40);
             w.passPackets(5);
             w.settingChanged();
             w.passTo(46);
             for (int frame = 0; frame < 3; ++frame) w.loseFrame();
             w.passTo(60);
         },
         {40, 46, 47, 48, 49, 50, 51, 52, 53}},
        // The first eleven frames after the start are lost whole: on the first road the later ones
        // lie ahead of the first, and none is taken until 620 ms without a packet of it start the
        // stream anew (the second road anchors at the next frame start).
        // Frames begin every 21.6 ms from 20 ms on: frame 27 is the last before it, and the new
        // numbering begins with frame 28. Ten frames later the last 200 packets of the numbering
        // before (frames 15 to 27), which no frame handed on, arrive ahead of the stream.
        Schedule{"200 packets of a stream before a restart that handed on no frame, ahead", 16,
         [](FaultyWire& w) {
             for (int frame = 0; frame < 11; ++frame) w.loseFrame();
             w.passTo(38);
             EXPECT_EQ(w.staleAhead(200), 200u) << "packets of the stream before that came";
             w.passTo(44);
         },
         framesFrom(0, 27)}
            .firstRoadOnly(),
        // Frames of one packet: the camera streams 200 frames, restarts, streams 14 more and then
        // numbers anew by itself from 0, while the last 50 packets of the stream before the
        // restart arrive one before each of its own, 20.1 ms apart. Its own lie behind the frame
        // in progress (number 14) up to its 15th, frame 228, and interrupt the run ahead as much
        // as packets placed in it: the stale run, 1 s long, is never followed.
        Schedule{"50 packets of the stream before a restart amid the camera's as it numbers anew by itself", 1,
         [](FaultyWire& w) {
             w.passTo(200);
             w.settingChanged();
             w.passTo(214);
             w.renumberAfterWholeFrame();
             EXPECT_EQ(w.staleAhead(50, true), 50u) << "packets of the stream before that came";
             w.passTo(250);
         },
         framesFrom(214, 227)},
        // Frames of 8 packets: the camera's last 35 packets before a restart at frame 34 come one
        // after each packet of five runs of packets of no frame in a row far ahead; ten frames
        // after the restart its last 50 packets (frames 28 to 34) arrive again, ahead of the new
        // numbering, where it reached though strays came amid.
        Schedule{"50 packets of the stream before a restart, whose last came amid runs of strays, ahead", 8,
         [](FaultyWire& w) {
             w.passTo(30);
             for (int run = 0; run < 5; ++run) EXPECT_EQ(w.strayRunAhead(7, true), 7u);
             w.settingChanged();
             w.passTo(45);
             EXPECT_EQ(w.staleAhead(50), 50u) << "packets of the stream before that came";
             w.passTo(55);
         },
         {34}},
        // So, but every packet of the stream before came one after a stray, from its first on: 35
        // runs of 7 strays amid its 245 packets up to the restart at frame 30, packet 5.
        Schedule{"50 packets of a stream before a restart that came amid strays from its first on, ahead", 8,
         [](FaultyWire& w) {
             for (int run = 0; run < 35; ++run) EXPECT_EQ(w.strayRunAhead(7, true), 7u);
             w.settingChanged();
             w.passTo(41);
             EXPECT_EQ(w.staleAhead(50), 50u) << "packets of the stream before that came";
             w.passTo(51);
         },
         {30}},
        // So, but the camera streams 40 frames after the restart: its new numbering stays behind
        // the frame in progress (number 40) for longer than a frame's time, and is followed at
        // its 27th packet, 525 ms after its first (a frame every 20.2 ms with the stale packet
        // before each). The second road is anchored anew at the camera's next frame, not at one
        // of the stale packets amid them.
        Schedule{"50 packets of the stream before a restart amid the camera's as it numbers anew, followed", 1,
         [](FaultyWire& w) {
             w.passTo(200);
             w.settingChanged();
             w.passTo(240);
             w.renumberAfterWholeFrame();
             EXPECT_EQ(w.staleAhead(50, true), 50u) << "packets of the stream before that came";
             w.passTo(300);
         },
         framesFrom(240, 266)},
        // Frames of one packet: the camera streams 40 frames, restarts and streams 10 more; then
        // frame 50 (number 10) is lost, and of the next seven only frames 51, 55 and 57 (numbers
        // 11, 15 and 17) come, 20.1 to 80.4 ms apart, and wait in the hold, 120.6 ms from the
        // first to the last. The last 8 packets of the stream before (numbers 32 to 39) then
        // arrive: they are no part of the camera's run ahead, and move nothing. Frame 58's
        // packet and 59's fill the hold again, and the collection goes on at frame 57.
        Schedule{"8 packets of the stream before a restart after the camera's own ahead of a lost frame", 1,
         [](FaultyWire& w) {
             w.passTo(40);
             w.settingChanged();
             w.passTo(50);
             w.loseFrame();
             w.pass();
             for (int frame = 0; frame < 3; ++frame) w.loseFrame();
             w.pass();
             w.loseFrame();
             w.pass();
             EXPECT_EQ(w.staleAhead(8), 8u) << "packets of the stream before that came";
             w.passTo(70);
         },
         framesFrom(50, 56)},
        // Packets of no frame in a row far ahead, which confirm one another: the collection
        // follows them, and comes back at the camera's next packet. Amid a frame, that frame is
        // lost; between frames, nothing.
        Schedule{"8 packets of no frame in a row far ahead, amid a frame", 75, strayRun(3, 30, 8), {3}},
        Schedule{"16 packets of no frame in a row far ahead, amid a frame", 75, strayRun(3, 30, 16), {3}},
        Schedule{"16 packets of no frame in a row far ahead, between frames", 75, strayRun(3, 0, 16), {}},
        // So, one after each of the camera's packets: the camera's interrupt the run, which is
        // never followed.
        Schedule{"16 packets of no frame in a row far ahead, amid the camera's", 75, strayRun(3, 30, 16, true), {}},
        // A restart cuts frame 2 off, and the end of frame 3, the first of the new numbering,
        // comes after the next restart, at frame 14, 300 ms later, under the numbers of the first
        // frame that restart begins. Frame 3 is lost (frame 4's packets fill the hold), and the
        // frames the restarts cut off.
        Schedule{"the end of the first frame after a restart arrives after the next, 300 ms later", 75,
         [](FaultyWire& w) {
             w.passTo(2);
             w.passPackets(5);
             w.settingChanged();
             w.lateTail(50, 300);
             w.passTo(14);
             w.passPackets(5);
             w.settingChanged();
             w.passTo(20);
             EXPECT_EQ(w.lateTailsArrived(), 50u);
         },
         {2, 3, 14}},
        // So, but they arrive right after the first packet of the frame that restart begins, far
        // ahead of it: that frame keeps its own packets.
        Schedule{"the end of the first frame after a restart arrives amid the first after the next, 300 ms later", 75,
         [](FaultyWire& w) {
             w.passTo(2);
             w.passPackets(5);
             w.settingChanged();
             w.lateTail(50, 300, true);
             w.passTo(14);
             w.passPackets(5);
             w.settingChanged();
             w.passTo(20);
             EXPECT_EQ(w.lateTailsArrived(), 50u);
         },
         {2, 3, 14}},
        // Frames of 12 packets: the last three of frame 1 (numbers 21 to 23) come after a restart
        // at frame 16, right after the first packet of the new numbering's second frame (frame
        // 18, numbers 12 to 23), while its first, frame 17, which lost its first packet, is in
        // progress: they wait in the hold with frame 18's, and the jump to frame 18 must not put
        // them in it, for they came far ahead of its first packet.
        Schedule{"the end of a frame arrives after a restart amid the new numbering's second frame", 12,
         [](FaultyWire& w) {
             w.passTo(1);
             w.lateTail(3, 300, true);
             w.passTo(16);
             w.passPackets(5);
             w.settingChanged();
             w.lose();
             w.passTo(24);
             EXPECT_EQ(w.lateTailsArrived(), 3u);
         },
         {1, 16, 17}},
        // The camera stops its stream by itself; another station's packets keep coming and fill
        // no slot. Only the stall's start anew, after 1560 ms without a frame, arms the camera
        // again: its frames come 100 ms of stop and 20 ms of exposure later.
        Schedule{"the camera stops amid packets that fill no slot for two seconds", 16,
         [](FaultyWire& w) { w.passTo(3); w.cameraStopsAmidStrays(2000); w.passTo(8); }, {}}
            .recoversWithin(2'000'000),
        Schedule{"1 % random late duplicates over 2,000 frames", 16,
         [](FaultyWire& w) {
             std::mt19937 random(45);
             while (w.framesBegun() < 2000) {
                 w.pass();
                 if (random() % 100 == 0) w.repeatLate(1 + random() % 230);
             }
             w.passTo(2000);
         },
         {}},
        Schedule{"a stream across 2^32 with a reorder and a loss there", 16,
         [](FaultyWire& w) {
             w.passPackets(3 * 16 - 2);
             w.holdBack(3);
             w.passPackets(4);
             w.lose();
             w.passTo(8);
         },
         {3}}.numberedFrom(kWrap - 3 * 16 - 5),
        // A camera armed for each frame numbers each from 0.
        Schedule{"armed for each frame: a repeat of each frame's last packet at the re-arm", 75,
         [](FaultyWire& w) {
             for (int frame = 0; frame < 6; ++frame) {
                 w.passPackets(74);
                 w.passTwice();
             }
         },
         {}}.armedForEachFrame(),
        Schedule{"armed for each frame: frames of one packet, each repeated", 1, everyPacketTwice(6), {}}
            .armedForEachFrame(),
        Schedule{"armed for each frame: frames of three packets, each repeated", 3, everyPacketTwice(6 * 3), {}}
            .armedForEachFrame(),
        Schedule{"armed for each frame: a lost arm", 16, [](FaultyWire& w) { w.passTo(2); w.loseArm(); w.passTo(6); }, {}}
            .armedForEachFrame(),
        Schedule{"armed for each frame: a frame lost whole", 16,
         [](FaultyWire& w) { w.passTo(2); w.loseFrame(); w.passTo(6); }, {2}}.armedForEachFrame(),
        Schedule{"armed for each frame: silence inside a frame", 16,
         [](FaultyWire& w) { w.passPackets(2 * 16 + 5); w.pause(150); w.passTo(6); }, {2}}.armedForEachFrame(),
        // Each frame is numbered from 0: its second packet may overtake its first, or its first
        // be lost, which costs that frame alone.
        Schedule{"armed for each frame: the second packet of a frame overtakes the first", 16,
         [](FaultyWire& w) { w.passTo(2); w.holdBack(1); w.passTo(6); }, {}}.armedForEachFrame(),
        Schedule{"armed for each frame: the first packet of a frame lost", 16,
         [](FaultyWire& w) { w.passTo(2); w.lose(); w.passTo(6); }, {2}}.armedForEachFrame(),
        // The wire holds back the last 50 packets of frame 2: it is given up after 100 ms of
        // silence, and they arrive 300 ms after they were sent, after a later start, under the
        // numbers of the frame that start began.
        Schedule{"armed for each frame: the end of a frame arrives 300 ms late, after a later start", 75,
         [](FaultyWire& w) {
             w.passTo(2);
             w.lateTail(50, 300);
             w.passTo(20);
             EXPECT_EQ(w.lateTailsArrived(), 50u);
         },
         {2}}.armedForEachFrame(),
        // So, but they arrive right after the first packet of the frame that start began, far
        // ahead of it: that frame keeps its own packets.
        Schedule{"armed for each frame: the end of a frame arrives 300 ms late, amid a later frame", 75,
         [](FaultyWire& w) {
             w.passTo(2);
             w.lateTail(50, 300, true);
             w.passTo(20);
             EXPECT_EQ(w.lateTailsArrived(), 50u);
         },
         {2}}.armedForEachFrame(),
    };
}

std::string nameOf(Road road, const char* label)
{
    return (road == Road::First ? "FirstRoad_" : "SecondRoad_") + ovik::testing::labelName(label);
}

std::vector<std::tuple<Road, Schedule>> cases()
{
    std::vector<std::tuple<Road, Schedule>> all;
    for (const Schedule& schedule : schedules()) {
        all.emplace_back(Road::First, schedule);
        if (schedule.arming == Arming::Live && schedule.bothRoads) all.emplace_back(Road::Second, schedule);
    }
    return all;
}

class PacketCollectorUnderFaults : public ::testing::TestWithParam<std::tuple<Road, Schedule>> {};

TEST_P(PacketCollectorUnderFaults, EveryFrameHandedOnIsOneCameraFrameAndFramesComeAgainWithinASecond)
{
    const auto& [road, schedule] = GetParam();
    FaultyWire wire(road, schedule.packetsPerFrame, schedule.firstNumber, schedule.arming);
    schedule.play(wire);
    EXPECT_EQ(wire.drive().wrongFrames(), 0) << wire.drive().firstWrong();
    const std::set<std::uint32_t>& lost =
        road == Road::Second && schedule.lostOnSecondRoad ? *schedule.lostOnSecondRoad : schedule.lost;
    std::vector<std::uint32_t> expected;
    for (std::uint32_t frame = 0; frame < wire.framesBegun(); ++frame)
        if (lost.count(frame) == 0) expected.push_back(frame);
    EXPECT_EQ(wire.drive().delivered(), expected);
    EXPECT_LE(wire.longestWaitUs(), schedule.recoveryUs) << "µs without a frame after a fault";
}

INSTANTIATE_TEST_SUITE_P(Schedules, PacketCollectorUnderFaults, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<std::tuple<Road, Schedule>>& info) {
                             return nameOf(std::get<0>(info.param), std::get<1>(info.param).label);
                         });

// A camera promises no pause between its frames: it exposes the next one as briefly as it is set
// to. At 0, 2, 5 and 20 ms of exposure, each fault costs at most the frame it strikes (a lost
// frame end, a stop's frame cut off), and a burst of late copies none.
struct AnyExposure {
    const char* label;
    std::uint32_t packetsPerFrame;
    std::function<std::uint32_t(FaultyWire&)> play;  // the faults it made
};

void PrintTo(const AnyExposure& c, std::ostream* out)
{
    *out << c.label;
}

// `count` times, nine frames and the end of the tenth, whose last packet is lost.
std::uint32_t loseFrameEnds(FaultyWire& w, std::uint32_t count, std::uint32_t packetsPerFrame)
{
    for (std::uint32_t end = 0; end < count; ++end) {
        w.passTo(w.framesBegun() + 9);
        w.passPackets(packetsPerFrame - 1);
        w.lose();
    }
    return count;
}

// After a setting, ten times: ten frames and 30 packets of the next, and 200 copies in order of
// packets the camera sent from two frames before on; the copies cost no frame.
std::uint32_t lateCopyBursts(FaultyWire& w, std::uint32_t packetsPerFrame)
{
    w.passTo(60);
    w.passPackets(3);
    w.settingChanged();
    for (int burst = 0; burst < 10; ++burst) {
        w.passTo(w.framesBegun() + 10);
        w.passPackets(std::min(30u, packetsPerFrame - 1));
        w.lateBurst(FaultyWire::kBurst + 2 * packetsPerFrame);
    }
    return 0;
}

std::vector<AnyExposure> anyExposureCases()
{
    return {
        {"a lost frame end every 10 frames after a setting", 16,
         [](FaultyWire& w) {
             w.passTo(200);
             w.passPackets(5);
             w.settingChanged();
             return 1 + loseFrameEnds(w, 17, 16);
         }},
        {"a lost frame end every 10 frames after a stop and a begin", 16,
         [](FaultyWire& w) {
             w.passTo(200);
             w.passPackets(5);
             w.stopAndBegin(Arming::Live);
             return 1 + loseFrameEnds(w, 17, 16);
         }},
        {"a stop and a begin every 10 frames, and a lost packet in every third frame", 16,
         [](FaultyWire& w) {
             std::uint32_t faults = 0;
             for (int begin = 0; begin < 17; ++begin) {
                 for (int lost = 0; lost < 3; ++lost) {
                     w.passTo(w.framesBegun() + 3);
                     w.passPackets(static_cast<std::uint32_t>(5 * lost));
                     w.lose();
                 }
                 w.stopAndBegin(Arming::Live);
                 faults += 4;
             }
             return faults;
         }},
        {"200 late copies in order from 2 to 4.5 frames back, every 10 frames after a setting", 75,
         [](FaultyWire& w) { return 1 + lateCopyBursts(w, 75); }},
        {"200 late copies in order from 2 to 52 frames of 4 packets back, every 10 frames after a setting", 4,
         [](FaultyWire& w) { return 1 + lateCopyBursts(w, 4); }},
    };
}

class PacketCollectorAtAnyExposure
    : public ::testing::TestWithParam<std::tuple<Road, AnyExposure, std::uint64_t>> {};

TEST_P(PacketCollectorAtAnyExposure, EachFaultCostsAFrameAtMost)
{
    const auto& [road, c, exposureUs] = GetParam();
    FaultyWire wire(road, c.packetsPerFrame, 0, Arming::Live, 0, {model::kPacketUs, exposureUs});
    const std::uint32_t faults = c.play(wire);
    wire.passTo(wire.framesBegun() + 10);
    EXPECT_EQ(wire.drive().wrongFrames(), 0) << wire.drive().firstWrong();
    EXPECT_GE(wire.drive().delivered().size() + faults, wire.framesBegun())
        << "frames handed on, beside the faults, of those the camera sent";
}

INSTANTIATE_TEST_SUITE_P(Exposures, PacketCollectorAtAnyExposure,
                         ::testing::Combine(::testing::Values(Road::First, Road::Second),
                                            ::testing::ValuesIn(anyExposureCases()),
                                            ::testing::Values(0, 2'000, 5'000, 20'000)),
                         [](const ::testing::TestParamInfo<std::tuple<Road, AnyExposure, std::uint64_t>>& info) {
                             return nameOf(std::get<0>(info.param), std::get<1>(info.param).label) + "_" +
                                    std::to_string(std::get<2>(info.param) / 1000) + "ms";
                         });

struct SingleFrameCase {
    const char* label;
    int armsLost;
    bool handedOn;
    std::vector<std::string> log;
};

void PrintTo(const SingleFrameCase& c, std::ostream* out)
{
    *out << c.label;
}

class SingleFrameStarts : public ::testing::TestWithParam<std::tuple<Road, SingleFrameCase>> {};

// A single frame whose stream start brings no packet is armed anew, at most twice: then the
// reader ends without it, and the log says why.
TEST_P(SingleFrameStarts, ArmAnewAtMostTwice)
{
    const auto& [road, c] = GetParam();
    FaultyWire wire(road, 16, 0, Arming::Single, c.armsLost);
    wire.passTo(1);
    EXPECT_TRUE(wire.drive().ended()) << "the reader still waits";
    EXPECT_EQ(wire.drive().delivered(), c.handedOn ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{});
    EXPECT_EQ(wire.drive().logLines(), c.log);
    EXPECT_EQ(wire.drive().wrongFrames(), 0) << wire.drive().firstWrong();
}

const char* const kNoPacket = "qCam: no packet came within 620 ms of the stream start; the stream starts anew";

INSTANTIATE_TEST_SUITE_P(
    Arms, SingleFrameStarts,
    ::testing::Combine(
        ::testing::Values(Road::First, Road::Second),
        ::testing::Values(SingleFrameCase{"every arm taken", 0, true, {}},
                          SingleFrameCase{"two arms lost", 2, true, {kNoPacket}},
                          SingleFrameCase{"three arms lost", 3, false,
                                          {kNoPacket, "qCam: a single frame came in none of 3 stream starts, the last: no "
                                                      "packet came within 620 ms of the stream start; the capture ends "
                                                      "without it"}})),
    [](const ::testing::TestParamInfo<std::tuple<Road, SingleFrameCase>>& info) {
        return nameOf(std::get<0>(info.param), std::get<1>(info.param).label);
    });

struct SingleFrameFault {
    const char* label;
    std::function<void(FaultyWire&)> play;
    std::vector<std::uint32_t> handedOn;
    std::vector<std::string> log;
    std::uint32_t packetsPerFrame = 16;
    Arming arming = Arming::Single;  // of the capture before the single frame
};

void PrintTo(const SingleFrameFault& c, std::ostream* out)
{
    *out << c.label;
}

// The wire holds back the end of the single frame from its packet `count` before the last on:
// it is handed on without it, and the client takes it again. The camera numbers the frame
// taken again from 0 as well, and the end of the first arrives right after its first packet,
// in its own slots.
std::function<void(FaultyWire&)> endOfTheFrameBeforeAmidTheFrameTakenAgain(std::uint32_t count)
{
    return [=](FaultyWire& w) {
        w.lateTail(count, 100, true);
        w.passTo(1);
        w.pause(200);
        w.stopAndBegin();
        w.passTo(2);
        EXPECT_EQ(w.lateTailsArrived(), count);
        EXPECT_EQ(w.drive().deliveredLacking(), std::vector<std::uint32_t>{0});
    };
}

class FirstRoadSingleFrame : public ::testing::TestWithParam<SingleFrameFault> {};

// The first road hands a single frame on with what it holds once the camera falls silent: a
// reordering or a loss at its start keeps the packets it holds, and the end of a frame before
// a restart, or before the frame was taken again, stays out of it.
TEST_P(FirstRoadSingleFrame, HoldsTheCamerasPacketsOfOneFrame)
{
    const SingleFrameFault& c = GetParam();
    FaultyWire wire(Road::First, c.packetsPerFrame, 0, c.arming);
    c.play(wire);
    EXPECT_TRUE(wire.drive().ended()) << "the reader still waits";
    EXPECT_EQ(wire.drive().delivered(), c.handedOn);
    EXPECT_EQ(wire.drive().logLines(), c.log);
    EXPECT_EQ(wire.drive().wrongFrames(), 0) << wire.drive().firstWrong();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FirstRoadSingleFrame,
    ::testing::Values(
        SingleFrameFault{"the second packet overtakes the first",
                         [](FaultyWire& w) { w.holdBack(1); w.passTo(1); }, {0}, {}},
        SingleFrameFault{"the first packet lost",
                         [](FaultyWire& w) {
                             w.lose();
                             w.passTo(1);
                             w.pause(200);
                         },
                         {0},
                         {"qCam: a single frame was handed on with 1 of 16 packets missing; this machine lost 0 "
                          "while it came",
                          "qCam: the first packet the single frame lacked was packet 0"}},
        // The camera sends frame 0, whose last 8 packets the wire holds back; a setting restarts
        // it, and they arrive while it exposes frame 1.
        SingleFrameFault{"the end of the frame before a restart arrives after it",
                         [](FaultyWire& w) {
                             w.lateTail(8, 0);
                             w.passPackets(16);
                             w.settingChanged();
                             w.passTo(2);
                             EXPECT_EQ(w.lateTailsArrived(), 8u);
                         },
                         {1},
                         {}},
        SingleFrameFault{"the end of the frame before arrives amid the frame taken again, 50 of 75 packets",
                         endOfTheFrameBeforeAmidTheFrameTakenAgain(50),
                         {0, 1},
                         {"qCam: a single frame was handed on with 50 of 75 packets missing; this machine lost 0 "
                          "while it came",
                          "qCam: the first packet the single frame lacked was packet 25"},
                         75},
        SingleFrameFault{"the end of the frame before arrives amid the frame taken again, 200 of 300 packets",
                         endOfTheFrameBeforeAmidTheFrameTakenAgain(200),
                         {0, 1},
                         {"qCam: a single frame was handed on with 200 of 300 packets missing; this machine lost 0 "
                          "while it came",
                          "qCam: the first packet the single frame lacked was packet 100"},
                         300},
        // So, frames of 10 packets, and only the last packet held back: it lies just beyond a
        // reordering of the first packet of the frame taken again, and the camera's second
        // packet is within a reordering of both.
        SingleFrameFault{"the last packet of the frame before arrives amid the frame taken again, 10 packets",
                         endOfTheFrameBeforeAmidTheFrameTakenAgain(1),
                         {0, 1},
                         {"qCam: a single frame was handed on with 1 of 10 packets missing; this machine lost 0 "
                          "while it came",
                          "qCam: the first packet the single frame lacked was packet 9"},
                         10},
        // So, and the camera falls silent right after the first packet of the frame taken again:
        // the frame is handed on with that packet alone.
        SingleFrameFault{"the end of the frame before arrives amid the frame taken again, then silence",
                         [](FaultyWire& w) {
                             w.lateTail(7, 100, true);
                             w.passTo(1);
                             w.pause(200);
                             w.stopAndBegin();
                             w.pass();
                             w.pause(200);
                             EXPECT_EQ(w.lateTailsArrived(), 7u);
                         },
                         {0, 1},
                         {"qCam: a single frame was handed on with 7 of 16 packets missing; this machine lost 0 "
                          "while it came",
                          "qCam: the first packet the single frame lacked was packet 9",
                          "qCam: a single frame was handed on with 15 of 16 packets missing; this machine lost 0 "
                          "while it came",
                          "qCam: the first packet the single frame lacked was packet 1"}},
        // Fifteen packets of no frame in a row far ahead fill the hold after the frame's third
        // packet; the camera then falls silent: the frame is handed on with its own three.
        SingleFrameFault{"packets of no frame in a row far ahead, then silence",
                         [](FaultyWire& w) {
                             w.passPackets(3);
                             EXPECT_EQ(w.strayRunAhead(15), 15u);
                             w.pause(200);
                         },
                         {0},
                         {"qCam: a single frame was handed on with 13 of 16 packets missing; this machine lost 0 "
                          "while it came",
                          "qCam: the first packet the single frame lacked was packet 3"}},
        // A camera armed for each frame streams live; the wire holds back the end of frame 3,
        // and the client stops the live capture for a single frame, which the end arrives amid.
        SingleFrameFault{"the end of a frame armed for each frame arrives amid a single frame after it",
                         [](FaultyWire& w) {
                             w.passTo(3);
                             w.lateTail(50, 20, true);
                             w.passTo(4);
                             w.stopAndBegin(Arming::Single);
                             w.passTo(5);
                             EXPECT_EQ(w.lateTailsArrived(), 50u);
                         },
                         {0, 1, 2, 4},
                         {},
                         75,
                         Arming::PerFrame}),
    [](const ::testing::TestParamInfo<SingleFrameFault>& info) {
        return ovik::testing::labelName(info.param.label);
    });

// The second road asks the camera again for what a single frame lacks once it falls silent
// (the camera sends the end the wire held back again, and the frame is whole). A single frame
// that held only packets of no frame that carry the opening pattern was asked again for
// nothing: the frame the camera then sends keeps the end of the frame before, which arrives
// right after its first packet, out.
TEST(SecondRoadSingleFrame, AskedAgainForNothingKeepsTheEndOfTheFrameBeforeOut)
{
    FaultyWire wire(Road::Second, 22, 0, Arming::Single);
    wire.lateTail(8, 100, true);
    wire.passTo(1);
    wire.pause(200);
    wire.stopAndBegin();
    wire.straysAhead(4, true);
    wire.pause(130);
    wire.passTo(2);
    EXPECT_EQ(wire.lateTailsArrived(), 8u);
    EXPECT_EQ(wire.drive().delivered(), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(wire.drive().wrongFrames(), 0) << wire.drive().firstWrong();
}

// Packets a frame began with from the hold are under way as much as those that came into it:
// a frame in progress that holds packets is never empty, or the stream watch would take it for
// no frame and let its silence pass unnoticed.
struct UnderWay {
    const char* label;
    bool opensWithPattern;  // the second road's
    std::vector<std::uint32_t> numbers;  // packets of frames of 16, in the order they come
    std::vector<std::uint32_t> frameStarts;  // those of them that carry the opening pattern
};

void PrintTo(const UnderWay& c, std::ostream* out)
{
    *out << c.label;
}

class FrameInProgress : public ::testing::TestWithParam<UnderWay> {};

TEST_P(FrameInProgress, ThatHoldsPacketsIsNotEmpty)
{
    constexpr std::size_t kPacket = protocol::gige::kPacketData, kPackets = 16;
    const UnderWay& c = GetParam();
    std::vector<std::uint8_t> raw(kPackets * kPacket);
    PacketCollector collector(raw.data(), raw.size(), true, false);
    if (c.opensWithPattern)
        collector.openWithPattern(protocol::kMarkerGigE, sizeof protocol::kMarkerGigE, raw.size() - kPacket);
    collector.restart(0, 520, 100);
    std::vector<std::uint8_t> payload(kPacket);
    for (const std::uint32_t number : c.numbers) {
        std::fill(payload.begin(), payload.end(), static_cast<std::uint8_t>(number));
        if (std::count(c.frameStarts.begin(), c.frameStarts.end(), number) != 0)
            std::copy(std::begin(protocol::kMarkerGigE), std::end(protocol::kMarkerGigE), payload.begin());
        ASSERT_FALSE(collector.add(number, payload.data(), 0)) << "packet " << number << " completed a frame";
        EXPECT_FALSE(collector.holdsPackets() && collector.empty()) << "after packet " << number;
    }
    EXPECT_TRUE(collector.holdsPackets()) << "the frame in progress holds none of the packets";
}

std::vector<std::uint32_t> numbersFrom(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t number = first; number <= last; ++number) numbers.push_back(number);
    return numbers;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FrameInProgress,
    ::testing::Values(
        // Frame 0 lacks its last packet; the eighth of frame 1, held, moves the collection to it.
        UnderWay{"the collection moved to the next frame", false,
                 [] {
                     std::vector<std::uint32_t> numbers = numbersFrom(0, 14);
                     for (std::uint32_t number = 16; number < 24; ++number) numbers.push_back(number);
                     return numbers;
                 }(),
                 {}},
        // The second road anchors at the frame start 0, and follows the later one at 40 that the
        // packet after it confirms, before a frame has come.
        UnderWay{"the second road followed a later frame start", true, {0, 1, 2, 40, 41}, {0, 40}}),
    [](const ::testing::TestParamInfo<UnderWay>& info) { return ovik::testing::labelName(info.param.label); });

// A second-road single frame asks the camera again for what it lacks once the camera falls
// silent inside it (the camera, armed live, exposes 150 ms between frames), once for each
// silence while the camera answers: one that found no frame start to place its packets by asks
// for the frame's first two packets (its start, and one to confirm it), and once an ask brings
// nothing, the camera (which keeps nothing to send again) is started anew when it has been
// silent for a start's time.
struct AskedAgain {
    const char* label;
    std::function<void(FaultyWire&)> play;
    std::uint32_t packetsAsked;
    std::vector<std::uint32_t> handedOn;
};

void PrintTo(const AskedAgain& c, std::ostream* out)
{
    *out << c.label;
}

class SecondRoadSingleFrameAskedAgain : public ::testing::TestWithParam<AskedAgain> {};

TEST_P(SecondRoadSingleFrameAskedAgain, AsksOnlyForWhatItLacksWhileTheCameraAnswers)
{
    const AskedAgain& c = GetParam();
    FaultyWire wire(Road::Second, 22, 0, Arming::Single, 0, {model::kPacketUs, 150'000});
    c.play(wire);
    EXPECT_EQ(wire.drive().packetsAskedAgain(), c.packetsAsked) << "packets the camera was asked again for";
    EXPECT_EQ(wire.drive().delivered(), c.handedOn);
    EXPECT_TRUE(wire.drive().deliveredLacking().empty()) << "single frames handed on without packets";
    EXPECT_EQ(wire.drive().wrongFrames(), 0) << wire.drive().firstWrong();
}

INSTANTIATE_TEST_SUITE_P(
    Silences, SecondRoadSingleFrameAskedAgain,
    ::testing::Values(
        // The camera loses the arm; four packets of no frame with the opening pattern come, and
        // nothing more until the stream starts anew.
        AskedAgain{"packets of no frame, then silence",
                   [](FaultyWire& w) {
                       w.loseArm();
                       w.stopAndBegin(Arming::Single);
                       w.straysAhead(4, true);
                       w.passTo(1);
                   },
                   2,
                   {0}},
        // The wire loses the frame's first packet: its start is asked for, and the camera's
        // next frame comes before the next silence.
        AskedAgain{"the first packet lost", [](FaultyWire& w) {
                       w.lose();
                       w.passTo(2);
                   },
                   2,
                   {1}},
        // The wire loses packets 10 to 13; the camera, asked again, sends them.
        AskedAgain{"four packets lost", [](FaultyWire& w) {
                       w.passPackets(10);
                       for (int lost = 0; lost < 4; ++lost) w.lose();
                       w.passTo(2);
                   },
                   4,
                   {0}},
        // The camera restarts by itself after packet 9, keeping nothing to send again.
        AskedAgain{"the camera restarts amid the frame", [](FaultyWire& w) {
                       w.passPackets(10);
                       w.cameraRestarts();
                       w.passTo(2);
                   },
                   12,
                   {1}}),
    [](const ::testing::TestParamInfo<AskedAgain>& info) { return ovik::testing::labelName(info.param.label); });

// A Tolv-1's single frame (1,271 packets) whose camera answers the second road's stream start
// late: it streams meanwhile, at a gigabit a second and a frame every 10 ms, and the transport's
// ring takes the first 1,023 packets and drops the rest until the reader goes on. The camera,
// streaming on, is followed to a later frame: ten single frames in a row, each whole.
struct LateAnswer {
    const char* label;
    std::uint32_t ms;
};

void PrintTo(const LateAnswer& c, std::ostream* out)
{
    *out << c.label;
}

class SecondRoadSingleFrameOfALateCamera : public ::testing::TestWithParam<LateAnswer> {};

TEST_P(SecondRoadSingleFrameOfALateCamera, ComesWholeEveryTime)
{
    constexpr std::uint32_t kTolv1Packets = 1271;
    constexpr std::size_t kSingleFrames = 10;
    FaultyWire wire(Road::Second, kTolv1Packets, 0, Arming::Live, 0, {model::kGigabitPacketUs, 10'000});
    wire.passTo(3);
    wire.answerLate(GetParam().ms);
    for (std::size_t frame = 0; frame < kSingleFrames; ++frame) {
        const std::size_t before = wire.drive().delivered().size();
        wire.stopAndBegin(Arming::Single);
        wire.passTo(wire.framesBegun() + 40);
        ASSERT_TRUE(wire.drive().ended()) << "single frame " << frame << ": the reader still waits";
        ASSERT_EQ(wire.drive().delivered().size(), before + 1) << "single frame " << frame << " never came";
    }
    EXPECT_TRUE(wire.drive().deliveredLacking().empty()) << "single frames handed on without packets";
    EXPECT_EQ(wire.drive().wrongFrames(), 0) << wire.drive().firstWrong();
}

INSTANTIATE_TEST_SUITE_P(Delays, SecondRoadSingleFrameOfALateCamera,
                         ::testing::Values(LateAnswer{"80 ms late", 80}, LateAnswer{"120 ms late", 120},
                                           LateAnswer{"300 ms late", 300}),
                         [](const ::testing::TestParamInfo<LateAnswer>& info) {
                             return ovik::testing::labelName(info.param.label);
                         });

}  // namespace
}  // namespace qcam::testing
