// libFuzzer target over the cooled GigE packet collector on both roads, driven as the
// readers drive it. A camera streams frames numbered from 0 (or, through a seam, from just
// before its 32-bit count wraps), and the input decides the frame size, the road and what
// the wire does to each packet: delivers it, loses it, delivers it twice, holds it back
// behind 1-4 later packets, or sends a late copy of an earlier one or a stray far ahead;
// the camera may fall silent and the reader may start the stream anew. Oracle: every frame
// handed on is one camera frame with each packet in its own slot, and a run of clean packets
// hands frames on again (no fault stops the collection for good).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "CollectorWire.h"

using namespace qcam::testing;

namespace {

void fail(const char* what, const ReaderDrive& drive)
{
    std::fprintf(stderr, "%s (%s)\n", what, drive.firstWrong().c_str());
    std::abort();
}

void check(const ReaderDrive& drive, const FaultyWire& wire)
{
    if (drive.wrongFrames() > 0) fail("a frame handed on is not one camera frame", drive);
    if (wire.stalled()) fail("clean packets hand no frame on", drive);
}

// What the wire does next, from one input byte: the low three bits choose, the rest tune.
void play(FaultyWire& wire, std::uint8_t op, std::uint32_t packetsPerFrame)
{
    const std::uint32_t tune = op >> 3;
    switch (op & 7) {
    case 0: case 1: case 2: wire.pass(); break;
    case 3: wire.lose(); break;
    case 4: wire.passTwice(); break;
    case 5: wire.holdBack(1 + static_cast<int>(tune % 4)); break;
    case 6: wire.repeatLate(1 + tune * 7); break;
    default:
        switch (tune % 4) {
        case 0: wire.strayAhead((tune & 4) != 0); break;
        case 1: wire.pause(); break;
        case 2: wire.restart(); break;
        default: wire.passPackets(packetsPerFrame); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::uint32_t packetsPerFrame = 1 + data[0] % 24;
    const Road road = (data[1] & 1) != 0 ? Road::Second : Road::First;
    const std::uint32_t firstNumber = (data[1] & 2) != 0 ? 0u - 1 - (data[1] >> 2) * 3u : 0;
    ReaderDrive drive(road, packetsPerFrame);
    FaultyWire wire(drive, packetsPerFrame, firstNumber);
    for (std::size_t i = 2; i < size; ++i) {
        play(wire, data[i], packetsPerFrame);
        check(drive, wire);
    }
    // However the input ended, clean packets hand frames on again.
    for (std::uint32_t i = 0; i <= 3 * packetsPerFrame + 2 * qcam::PacketCollector::kHeldPackets; ++i) wire.pass();
    check(drive, wire);
    return 0;
}
