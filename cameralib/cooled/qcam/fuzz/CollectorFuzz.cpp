// libFuzzer target over the GigE readers' collection (GigEStream over the packet collector)
// on both roads, on the model's clock. A camera streams frames numbered from its first number
// after each stream start (0, or through a seam just before its 32-bit count wraps), armed
// once (live) or, on the first road, once for each frame, exposing 0 to 20 ms before each
// frame; the input decides the frame size, the road, the arming, the exposure and what happens
// to each packet and to the stream: the wire delivers a packet, loses it, delivers it twice,
// holds it back behind 1-4 later packets, sends a late copy of an earlier one, a burst of 200
// late copies in order, the last 8 to 200 packets of the numbering before where they lie
// behind the stream or far ahead of it (one after each of the camera's, or, where the capture
// knows how far that numbering reached, in a burst), or from behind the frame in progress on
// into it where they meet the camera's packets, strays far ahead apart or in a row, or holds
// back the end of a frame until after a later start; the camera falls silent, loses an arm or a
// whole frame, answers the stream start late while it streams (0 to 240 ms), renumbers by
// itself (also right after a frame the wire left incomplete) or goes on with its stream past a
// start; a setting restarts the stream; the client stops the capture and begins another, live,
// for a single frame (each handed on as it is, and another begun once its capture ended) or, on
// the first road, armed for each frame, knowing how far the camera's numbering reached in the
// capture before or knowing none of it. Oracles: every
// frame handed on is one camera frame with each packet in its own slot (a single frame's slots
// that no packet filled blank), frames come in the camera's order and each once, and frames
// come again within a second of each fault (the model's time); at the end, clean packets hand
// frames on again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "CollectorWire.h"

using namespace qcam::testing;

namespace {

void fail(const char* what, const FaultyWire& wire)
{
    std::fprintf(stderr, "%s (%s; %llu us without a frame)\n", what, wire.drive().firstWrong().c_str(),
                 static_cast<unsigned long long>(wire.longestWaitUs()));
    std::abort();
}

void check(const FaultyWire& wire)
{
    if (wire.drive().wrongFrames() > 0) fail("a frame handed on is not one camera frame, or not after the last", wire);
    if (wire.longestWaitUs() > model::kRecoveryUs) fail("no frame within a second of a fault", wire);
}

// The arming a capture the client begins asks for: as the one before, live, a single frame,
// or, on the first road, once for each frame. (The second road anchors a stream at a frame
// start that a later packet confirms: a single frame of one packet has none after it.)
Arming armingFor(const FaultyWire& wire, Road road, std::uint32_t packetsPerFrame, std::uint32_t tune)
{
    switch (tune % 4) {
    case 1: return Arming::Live;
    case 2: return road == Road::First || packetsPerFrame > 1 ? Arming::Single : Arming::Live;
    case 3: return road == Road::First ? Arming::PerFrame : Arming::Live;
    default: return wire.drive().capturesArmed();
    }
}

// What happens next, from one input byte: the low four bits choose, the rest tune.
void play(FaultyWire& wire, std::uint8_t op, Road road, std::uint32_t packetsPerFrame)
{
    constexpr std::uint32_t kCounts[] = {8, 16, 50, 200};
    const std::uint32_t tune = op >> 4;
    switch (op & 15) {
    case 0: wire.pass(); break;
    case 1:
        if (tune % 4 >= 2)
            wire.lateTail(kCounts[tune / 4], 300, tune % 4 == 3);
        else if (tune % 4 == 1)
            wire.staleIntoFrameInProgress(kCounts[tune / 4]);
        else
            wire.pass();
        break;
    case 2:
        switch (tune % 4) {
        case 0: wire.lateBurst(FaultyWire::kBurst + (2 + tune / 4) * packetsPerFrame); break;
        case 1: wire.staleBurst(); break;
        default: wire.staleAhead(kCounts[tune / 4], tune % 4 == 3); break;
        }
        break;
    case 3: wire.renumberAfterIncompleteFrame(); break;
    case 4: wire.lose(); break;
    case 5: wire.passTwice(); break;
    case 6: wire.holdBack(1 + static_cast<int>(tune % 4)); break;
    case 7: wire.repeatLate(1 + tune * 17); break;
    case 8:
        if (tune % 8 == 7)
            wire.strayRunAhead(16, (tune & 8) != 0);
        else
            wire.straysAhead(1 + tune % 8, (tune & 8) != 0);
        break;
    case 9: wire.pause(50 + tune * 20); break;
    case 10: wire.settingChanged(); break;
    case 11:
        if (tune < 4)
            wire.loseArm();
        else if (tune < 8)
            wire.answerLate(80 * (tune - 4));
        else
            wire.stopAndBegin(armingFor(wire, road, packetsPerFrame, tune),
                              (tune & 4) != 0 ? Numbering::Unknown : Numbering::Kept);
        break;
    case 12: wire.loseFrame(); break;
    case 13:
        wire.keepSendingPastStart(8 + tune % 13);
        wire.settingChanged();
        break;
    case 14: wire.renumberAfterWholeFrame(); break;
    default: wire.passPackets(packetsPerFrame); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::uint64_t kExposuresUs[] = {20'000, 0, 1'000, 2'000, 5'000, 10'000};
    if (size < 3) return 0;
    const std::uint32_t packetsPerFrame = 1 + data[0] % 24;
    const Road road = (data[1] & 1) != 0 ? Road::Second : Road::First;
    const std::uint32_t firstNumber = (data[1] & 2) != 0 ? 0u - 1 - (data[1] >> 3) * 3u : 0;
    const Arming arming = road == Road::First && (data[1] & 4) != 0 ? Arming::PerFrame : Arming::Live;
    const CameraPace pace{model::kPacketUs, kExposuresUs[data[2] % std::size(kExposuresUs)]};
    FaultyWire wire(road, packetsPerFrame, firstNumber, arming, 0, pace);
    for (std::size_t i = 3; i < size; ++i) {
        play(wire, data[i], road, packetsPerFrame);
        check(wire);
        // A single frame's capture ended: the client takes another.
        if (wire.drive().ended()) wire.stopAndBegin();
    }
    // However the input ended, clean packets hand frames on again: over a second of them.
    if (wire.drive().capturesArmed() == Arming::Single) wire.stopAndBegin(arming);
    wire.passTo(wire.framesBegun() + 60);
    check(wire);
    return 0;
}
