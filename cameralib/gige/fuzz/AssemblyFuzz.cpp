// libFuzzer target over the reassembly of frames: a camera sends frame after frame, and the
// input decides what the wire does to each packet (delivers, loses, repeats, holds back and
// delivers late, shortens, relabels with an older frame id, sends a stray of an older frame)
// and when the numbering restarts. Every packet's payload says which frame id and packet
// number it carries. Oracle: every frame the assembler completes holds, at every place, the
// packet of that number of one and the same frame id, at its full length; and the counters
// agree with what the wire did: exactly, while it only lost and repeated packets, and within
// what its other faults can explain otherwise.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "PacketAssembler.h"

using namespace yrgige;

namespace {

constexpr int kPayload = 8;

struct Wire {
    int packets;    // per frame
    int lastBytes;  // in the last packet, 0 for a full payload
};

int bytesOf(const Wire& wire, int number)
{
    return number == wire.packets && wire.lastBytes != 0 ? wire.lastBytes : kPayload;
}

std::vector<uint8_t> packet(uint8_t id, int number, int bytes)
{
    std::vector<uint8_t> frame(18 + size_t(bytes), 0);
    frame[14] = 'j';
    frame[15] = id;
    frame[16] = uint8_t(number >> 8);
    frame[17] = uint8_t(number);
    for (int i = 0; i < bytes; ++i)
        frame[18 + size_t(i)] = i % 2 == 0 ? id : uint8_t(number);
    return frame;
}

uint8_t idOf(const std::vector<uint8_t>& frame)
{
    return frame[15];
}

// The frame completed in `target` is one frame id's packets, each at its place.
void checkWholeFrame(const Wire& wire, const std::vector<uint8_t>& target)
{
    const uint8_t id = target[0];
    for (int n = 1; n <= wire.packets; ++n)
        for (int i = 0; i < bytesOf(wire, n); ++i)
            if (target[size_t(n - 1) * kPayload + size_t(i)] != (i % 2 == 0 ? id : uint8_t(n)))
                std::abort();
}

// What the wire did, for the assembler's counters. Frames are counted by a serial beside
// their 8-bit ids.
struct Injected {
    struct Frame {
        int delivered = 0;  // distinct packets
        int lost = 0;
        bool firstPacketDelivered = false;
    };
    std::vector<Frame> frames{1};
    int repeats = 0;  // second copies
    int packetsOnTheWire = 0;
    int faults = 0;   // frames that anything but a delivery can spoil
    // Times a packet of the camera's frame in progress came with an id that looks older than
    // the newest the assembler saw, or equal to it for another frame (the ids went 128 or
    // more on): the assembler drops packets as strays until it follows.
    int idGaps = 0;
    bool newestKnown = false;
    uint8_t newestId = 0;
    int newestSerial = -1;  // -1: a packet sent as a stray or late
    // Only deliveries, losses and repeats so far: the counters are exact.
    bool plain = true;
    int lastDeliveredSerial = -1;

    // A packet of frame `serial` of the camera (-1: a stray or a late one) reaches the assembler.
    void saw(uint8_t id, int serial)
    {
        const uint8_t ahead = uint8_t(id - newestId);
        const bool current = serial >= 0;
        if (newestKnown && current && (ahead >= 128 || (ahead == 0 && serial != newestSerial))) {
            ++idGaps;
            plain = false;
        }
        if (!newestKnown || (ahead > 0 && ahead < 128) || current) {
            newestId = id;
            newestSerial = serial;
        }
        newestKnown = true;
    }
    void delivered(int serial, uint8_t id, int number)
    {
        saw(id, serial);
        Frame& frame = frames[size_t(serial)];
        ++frame.delivered;
        frame.firstPacketDelivered = frame.firstPacketDelivered || number == 1;
        lastDeliveredSerial = serial;
    }
    // `frames` it can spoil: a packet held back or a stray of an older frame may be taken
    // for a newer one (or followed) and cut the frame in progress; a jump of the ids cuts
    // the frame in progress and joins the next one halfway.
    void fault(int frames, bool keepsExact = false)
    {
        faults += frames;
        plain = plain && keepsExact;
    }
};

// Every counter within what the wire did; exact while it only lost and repeated packets.
// (Once packets come late or as strays, which of them the assembler follows decides how many
// more are strays: only the packets on the wire bound them.)
void checkCounters(const PacketAssembler::Counters& counters, const Injected& injected, int packets)
{
    if (counters.framesDamaged < 0 || counters.framesDamaged > injected.faults + injected.idGaps ||
        counters.packetsLost < counters.framesDamaged || counters.packetsLost > counters.framesDamaged * packets ||
        counters.strayPackets < 0 || counters.strayPackets > injected.packetsOnTheWire)
        std::abort();
    if (!injected.plain)
        return;
    // A frame that lost a packet is given up, and counted, once a later frame's packet comes;
    // the first frame the assembler sees counts only from its first packet.
    int damaged = 0, lost = 0;
    bool seen = false;
    for (int serial = 0; serial < injected.lastDeliveredSerial; ++serial) {
        const Injected::Frame& frame = injected.frames[size_t(serial)];
        if (frame.delivered == 0)
            continue;
        const bool counted = seen || frame.firstPacketDelivered;
        seen = true;
        if (counted && frame.lost > 0) {
            ++damaged;
            lost += frame.lost;
        }
    }
    if (counters.framesDamaged != damaged || counters.packetsLost != lost || counters.strayPackets != injected.repeats)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const Wire wire{1 + data[0] % 16, data[1] % kPayload};
    std::vector<uint8_t> target(size_t(wire.packets - 1) * kPayload + size_t(bytesOf(wire, wire.packets)), 0);
    PacketAssembler assembler;
    assembler.configure(wire.packets, kPayload, wire.lastBytes, target.data());
    PacketAssembler::Counters counters;

    uint8_t cameraId = 1;
    int serial = 0;  // of the camera's frame, beside its id
    int nextNumber = 1;
    std::deque<std::vector<uint8_t>> heldBack;
    Injected injected;
    const auto deliver = [&](const std::vector<uint8_t>& frame) {
        ++injected.packetsOnTheWire;
        if (assembler.accept(frame.data(), frame.size(), counters) == PacketAssembler::Result::Complete) {
            checkWholeFrame(wire, target);
            assembler.nextFrame();
        }
    };
    const auto deliverNext = [&](const std::vector<uint8_t>& frame) {
        injected.delivered(serial, cameraId, nextNumber);
        deliver(frame);
    };
    for (size_t i = 2; i < size; ++i) {
        const uint8_t op = data[i];
        const int parameter = op >> 3;
        const std::vector<uint8_t> next = packet(cameraId, nextNumber, bytesOf(wire, nextNumber));
        bool advance = true;
        switch (op & 7) {
        case 0: case 1: deliverNext(next); break;
        case 2:  // lost
            ++injected.frames[size_t(serial)].lost;
            injected.fault(1, true);
            break;
        case 3:
            deliverNext(next);
            deliver(next);
            ++injected.repeats;
            injected.fault(1, true);
            break;
        case 4:
            heldBack.push_back(next);
            injected.fault(2);
            break;
        case 5:
            advance = false;
            if (!heldBack.empty()) {
                injected.saw(idOf(heldBack.front()), -1);
                deliver(heldBack.front());
                heldBack.pop_front();
            }
            break;
        case 6:  // shortened, or a stray of an older frame
            injected.fault(2);
            if (parameter % 2 == 0) {
                injected.saw(cameraId, serial);
                deliver(packet(cameraId, nextNumber, parameter % bytesOf(wire, nextNumber)));
            } else {
                advance = false;
                const int number = 1 + parameter % wire.packets;
                const uint8_t older = uint8_t(cameraId - 1 - parameter % 8);
                injected.saw(older, -1);
                deliver(packet(older, number, bytesOf(wire, number)));
            }
            break;
        default:  // the numbering restarts, or the camera's ids jump
            advance = false;
            injected.fault(2);
            if (parameter % 2 == 0) {
                assembler.restartNumbering();
                injected.newestKnown = false;
            } else {
                cameraId = uint8_t(cameraId + parameter);
                ++serial;
                injected.frames.emplace_back();
            }
            break;
        }
        if (advance && ++nextNumber > wire.packets) {
            nextNumber = 1;
            ++cameraId;
            ++serial;
            injected.frames.emplace_back();
        }
        checkCounters(counters, injected, wire.packets);
    }
    return 0;
}
