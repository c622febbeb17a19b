// libFuzzer target over the reassembly of frames: a camera sends frame after frame, and the
// input decides what the wire does to each packet (delivers, loses, repeats, holds back and
// delivers late, shortens, relabels with an older frame id, sends a stray of an older frame)
// and when the numbering restarts. Every packet's payload says which frame id and packet
// number it carries. Oracle: every frame the assembler completes holds, at every place, the
// packet of that number of one and the same frame id, at its full length; and the counters
// stay within what can have happened.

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

// The frame completed in `target` is one frame id's packets, each at its place.
void checkWholeFrame(const Wire& wire, const std::vector<uint8_t>& target)
{
    const uint8_t id = target[0];
    for (int n = 1; n <= wire.packets; ++n)
        for (int i = 0; i < bytesOf(wire, n); ++i)
            if (target[size_t(n - 1) * kPayload + size_t(i)] != (i % 2 == 0 ? id : uint8_t(n)))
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
    int nextNumber = 1;
    std::deque<std::vector<uint8_t>> heldBack;
    int packetsOnTheWire = 0;
    const auto deliver = [&](const std::vector<uint8_t>& frame) {
        ++packetsOnTheWire;
        if (assembler.accept(frame.data(), frame.size(), counters) == PacketAssembler::Result::Complete) {
            checkWholeFrame(wire, target);
            assembler.nextFrame();
        }
    };
    for (size_t i = 2; i < size; ++i) {
        const uint8_t op = data[i];
        const int parameter = op >> 3;
        const std::vector<uint8_t> next = packet(cameraId, nextNumber, bytesOf(wire, nextNumber));
        bool advance = true;
        switch (op & 7) {
        case 0: case 1: deliver(next); break;
        case 2: break;  // lost
        case 3: deliver(next); deliver(next); break;
        case 4: heldBack.push_back(next); break;
        case 5:
            advance = false;
            if (!heldBack.empty()) {
                deliver(heldBack.front());
                heldBack.pop_front();
            }
            break;
        case 6:  // shortened, or a stray of an older frame
            if (parameter % 2 == 0) {
                deliver(packet(cameraId, nextNumber, parameter % bytesOf(wire, nextNumber)));
            } else {
                advance = false;
                const int number = 1 + parameter % wire.packets;
                deliver(packet(uint8_t(cameraId - 1 - parameter % 8), number, bytesOf(wire, number)));
            }
            break;
        default:  // the numbering restarts, or the camera's ids jump
            advance = false;
            if (parameter % 2 == 0)
                assembler.restartNumbering();
            else
                cameraId = uint8_t(cameraId + parameter);
            break;
        }
        if (advance && ++nextNumber > wire.packets) {
            nextNumber = 1;
            ++cameraId;
        }
        if (counters.packetsLost < 0 || counters.framesDamaged < 0 || counters.strayPackets > packetsOnTheWire ||
            counters.packetsLost > counters.framesDamaged * wire.packets)
            std::abort();
    }
    return 0;
}
