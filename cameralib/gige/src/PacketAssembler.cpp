#include "PacketAssembler.h"

#include <algorithm>
#include <cstring>

#include <yrgige/Protocol.h>

#include "ImageProcessing.h"

namespace yrgige {

namespace p = protocol;

namespace {

// Strays in a row after which the assembler follows the ids it is given: a camera whose ids
// went back (after a restart of its own) would otherwise be ignored for 127 frames.
constexpr int kLeastStraysBeforeFollowing = 8;
// Payload bytes of the shortest image packet on a wire that pads frames to 60 bytes.
constexpr size_t kPaddedPayload = 60 - p::kBodyOffset;

}  // namespace

void PacketAssembler::configure(int packets, int payload, int lastBytes, uint8_t* targetBuffer)
{
    packetCount = packets;
    payloadBytes = payload;
    lastPacketBytes = lastBytes;
    target = targetBuffer;
    received.assign(size_t(std::max(packets, 0)) + 1, 0);
    restartNumbering();
}

void PacketAssembler::restartNumbering()
{
    seenAny = false;
    inProgress = false;
    counted = false;
    stored = 0;
    straysInARow = 0;
}

void PacketAssembler::nextFrame()
{
    inProgress = false;
    stored = 0;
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

PacketAssembler::Age PacketAssembler::ageOf(uint8_t id) const
{
    // Ids are 8 bits and grow by one per frame: half the circle lies ahead, half behind.
    const uint8_t ahead = static_cast<uint8_t>(id - newestId);
    return ahead == 0 ? Age::Same : ahead < 128 ? Age::Newer : Age::Older;
}

void PacketAssembler::begin(uint8_t id)
{
    counted = seenAny;
    seenAny = true;
    newestId = id;
    inProgress = true;
    stored = 0;
    straysInARow = 0;
    std::fill(received.begin(), received.end(), 0);
}

void PacketAssembler::giveUp(Counters& counters)
{
    if (counted) {
        counters.packetsLost += packetCount - stored;
        ++counters.framesDamaged;
    }
    inProgress = false;
}

PacketAssembler::Result PacketAssembler::stray(Counters& counters)
{
    ++counters.strayPackets;
    ++straysInARow;
    return Result::Stray;
}

PacketAssembler::Result PacketAssembler::accept(const uint8_t* frame, size_t length, Counters& counters)
{
    if (length < p::kBodyOffset || frame[p::kTagOffset] != p::kImagePacket || target == nullptr)
        return Result::Ignore;
    const int number = frame[p::kPacketNumberOffset] << 8 | frame[p::kPacketNumberOffset + 1];
    // Number 0 would be stored before the buffer: no such packet exists.
    if (number == 0 || number > packetCount)
        return Result::Ignore;
    const uint8_t id = frame[p::kFrameIdOffset];
    Age age = seenAny ? ageOf(id) : Age::Newer;
    const bool finished = age == Age::Same && !inProgress;
    if (age == Age::Older || finished) {
        if (straysInARow + 1 < std::max(packetCount, kLeastStraysBeforeFollowing))
            return stray(counters);
        // From here the camera's ids are followed as at a start.
        seenAny = false;
    }
    if (age != Age::Same || finished) {
        if (inProgress)
            giveUp(counters);
        begin(id);
    }
    if (received[size_t(number)] != 0)
        return stray(counters);
    // A packet too short for its payload cannot be stored: the frame stays incomplete.
    if (length < p::kBodyOffset + bytesOf(number))
        return Result::Ignore;
    // A last packet longer than this frame size's last belongs to a frame of another size
    // (sent before a change of the window): that frame is dropped, nothing was lost.
    if (number == packetCount && length - p::kBodyOffset > std::max(bytesOf(number), kPaddedPayload)) {
        inProgress = false;
        return Result::Ignore;
    }
    store(number, frame + p::kBodyOffset);
    ++stored;
    straysInARow = 0;
    if (number == 1)
        counted = true;
    return stored == packetCount ? Result::Complete : Result::Stored;
}

}  // namespace yrgige
