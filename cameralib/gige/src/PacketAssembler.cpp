#include "PacketAssembler.h"

#include <algorithm>
#include <cstring>

#include <yrgige/Protocol.h>

#include "ImageProcessing.h"

namespace yrgige {

namespace p = protocol;

void PacketAssembler::configure(int packets, int payload, int lastBytes, uint8_t* targetBuffer)
{
    packetCount = packets;
    payloadBytes = payload;
    lastPacketBytes = lastBytes;
    target = targetBuffer;
    received.assign(size_t(std::max(packets, 0)) + 1, 0);
    stored = 0;
    expected = 1;
}

size_t PacketAssembler::bytesOf(int number) const
{
    return number == packetCount && lastPacketBytes != 0 ? size_t(lastPacketBytes) : size_t(payloadBytes);
}

void PacketAssembler::store(int number, const uint8_t* payload)
{
    uint8_t* destination = target + size_t(number - 1) * size_t(payloadBytes);
    if (contrastTable != nullptr)
        applyTable(payload, destination, bytesOf(number), contrastTable);
    else
        std::memcpy(destination, payload, bytesOf(number));
    received[size_t(number)] = 1;
}

PacketAssembler::Result PacketAssembler::accept(const uint8_t* frame, size_t length, Counters& counters)
{
    if (length < p::kBodyOffset || frame[p::kTagOffset] != p::kImagePacket || target == nullptr)
        return Result::Ignore;
    const int number = frame[p::kPacketNumberOffset] << 8 | frame[p::kPacketNumberOffset + 1];
    const uint16_t frameId = static_cast<uint16_t>(0x6A00 | frame[p::kFrameIdOffset]);
    // Number 0 would be stored before the buffer: no such packet exists.
    if (number == 0 || number > packetCount)
        return Result::Ignore;
    // A repeated packet of the frame in progress would count twice towards the packet count.
    if (received[size_t(number)] != 0 && (frameId == currentFrameId || number == packetCount))
        return Result::Ignore;
    // A packet too short for its payload is lost: the frame cannot be completed.
    if (length < p::kBodyOffset + bytesOf(number)) {
        ++counters.packetsLost;
        if (frameId != lastDamagedId) {
            lastDamagedId = frameId;
            ++counters.framesDamaged;
        }
        expected = static_cast<uint16_t>(number + 1);
        stored = 0;
        return Result::Restart;
    }
    const uint8_t* payload = frame + p::kBodyOffset;
    if (number == 1) {
        currentFrameId = frameId;
        std::fill(received.begin(), received.end(), 0);
        expected = 2;
        store(number, payload);
        stored = 1;
        return Result::First;
    }
    if (number == packetCount) {
        expected = static_cast<uint16_t>(number + 1);
        store(number, payload);
        ++stored;
        return Result::Last;
    }
    if (frameId != currentFrameId) {
        expected = 1;
        stored = 0;
        return Result::Restart;
    }
    const uint16_t n = static_cast<uint16_t>(number);
    if (n == expected) {
        ++expected;
        store(number, payload);
        ++stored;
        return Result::InOrder;
    }
    if (n > expected) {
        counters.packetsLost += n - expected;
        expected = static_cast<uint16_t>(n + 1);
        if (frameId != lastDamagedId) {
            lastDamagedId = frameId;
            ++counters.framesDamaged;
        }
        stored = 0;
        return Result::Restart;
    }
    store(number, payload);
    ++stored;
    return Result::Late;
}

}  // namespace yrgige
