#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <qCam/CooledProtocol.h>

namespace qcam {

// Collects the packets of one frame by number. Packet numbers are the camera's 32-bit
// count; a packet's index is its distance from the first number of the frame in progress,
// taken modulo 2^32 so that the count may wrap. Each index counts once, so a packet sent
// twice cannot complete a frame that lacks another.
//
// The frames lie on a grid of whole frames that begins at the first packet after a stream
// start, whatever number the camera starts from. A packet off the frame in progress moves
// the collection only when the packet after it confirms it (the stream has moved on, or
// began anew); one that stays alone is a stray: it is dropped and counted, and the frame in
// progress goes on. Frames of a stream whose frames open with a pattern begin where the
// pattern is.
class PacketCollector {
public:
    PacketCollector(std::uint8_t* rawFrame, std::size_t rawSize)
        : rawFrame(rawFrame), packetsPerFrame(rawSize / protocol::gige::kPacketData), received(packetsPerFrame),
          candidatePayload(protocol::gige::kPacketData)
    {
    }

    // A stream start: the next packet begins a frame.
    void restart()
    {
        anchored = false;
        hasCandidate = false;
        startFrame();
    }
    // False for a packet that is not stored (a stray, or one waiting for the packet after
    // it); true once stored (or already held). `opensFrame`: the packet carries the pattern
    // that opens a frame.
    bool add(std::uint32_t number, const std::uint8_t* payload, bool opensFrame = false)
    {
        if (packetsPerFrame == 0) return false;
        ++arrived;
        if (!anchored) {
            if (needsOpening && !opensFrame) return countStray();
            anchorAt(number);
        }
        const std::int64_t index = indexOf(number);
        const bool inFrame = index >= 0 && index < static_cast<std::int64_t>(packetsPerFrame);
        if (inFrame && !(opensFrame && index != 0)) {
            store(static_cast<std::size_t>(index), payload);
            return true;
        }
        if (hasCandidate && follows(number, candidate)) {
            moveTo(candidate, candidateOpens);
            hasCandidate = false;
            store(static_cast<std::size_t>(indexOf(candidate)), candidatePayload.data());
            return add(number, payload, opensFrame);
        }
        if (hasCandidate) ++strays;
        hasCandidate = true;
        candidate = number;
        candidateOpens = opensFrame;
        std::memcpy(candidatePayload.data(), payload, protocol::gige::kPacketData);
        return false;
    }
    // The frame was handed on: the next frame follows it on the grid.
    void frameTaken()
    {
        base += static_cast<std::uint32_t>(packetsPerFrame);
        startFrame();
    }
    bool complete() const { return packets == packetsPerFrame; }
    // No packet came since the frame in progress began (a packet that could not be placed
    // counts too: the frame is under way).
    bool empty() const { return packets == 0 && arrived == 0; }
    // The frame in progress is given up; the grid stays.
    void startFrame()
    {
        std::fill(received.begin(), received.end(), false);
        packets = 0;
        arrived = 0;
    }
    std::vector<std::uint32_t> missing() const
    {
        std::vector<std::uint32_t> indexes;
        for (std::size_t i = 0; i < packetsPerFrame; ++i)
            if (!received[i]) indexes.push_back(static_cast<std::uint32_t>(i));
        return indexes;
    }
    // Frames of this stream begin only at a packet with the opening pattern.
    void openWithPattern() { needsOpening = true; }
    // Packets dropped as strays since the collector was made.
    std::uint32_t strayCount() const { return strays + (hasCandidate ? 1u : 0u); }

private:
    std::int64_t indexOf(std::uint32_t number) const { return static_cast<std::int32_t>(number - base); }
    // The packet after a candidate comes within a frame after it.
    bool follows(std::uint32_t number, std::uint32_t earlier) const
    {
        const std::int64_t distance = static_cast<std::int32_t>(number - earlier);
        return distance > 0 && distance < static_cast<std::int64_t>(packetsPerFrame);
    }
    void anchorAt(std::uint32_t number)
    {
        anchored = true;
        base = number;
        startFrame();
    }
    // The stream went on past the frame in progress: a later frame on the same grid, or,
    // for a packet behind the grid or one that opens a frame, a frame beginning there.
    void moveTo(std::uint32_t number, bool opens)
    {
        const std::int64_t index = indexOf(number);
        if (opens || index < 0) {
            anchorAt(number);
            return;
        }
        base += static_cast<std::uint32_t>(index / static_cast<std::int64_t>(packetsPerFrame) * packetsPerFrame);
        startFrame();
    }
    void store(std::size_t index, const std::uint8_t* payload)
    {
        if (received[index]) return;
        received[index] = true;
        ++packets;
        std::memcpy(rawFrame + index * protocol::gige::kPacketData, payload, protocol::gige::kPacketData);
    }
    bool countStray()
    {
        ++strays;
        return false;
    }

    std::uint8_t* const rawFrame;
    const std::size_t packetsPerFrame;
    std::vector<bool> received;
    std::size_t packets = 0;
    std::size_t arrived = 0;
    bool anchored = false;
    bool needsOpening = false;
    std::uint32_t base = 0;
    bool hasCandidate = false;
    bool candidateOpens = false;
    std::uint32_t candidate = 0;
    std::vector<std::uint8_t> candidatePayload;
    std::uint32_t strays = 0;
};

}  // namespace qcam
