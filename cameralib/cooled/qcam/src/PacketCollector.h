#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <qCam/CooledProtocol.h>

namespace qcam {

// Collects the packets of one frame by number. Packet numbers are the camera's 32-bit
// count; a packet's index is its distance from the frame's first number, taken modulo
// 2^32 so that the count may wrap. Each index counts once, so a packet sent twice cannot
// complete a frame that lacks another.
class PacketCollector {
public:
    PacketCollector(std::uint8_t* rawFrame, std::size_t rawSize)
        : rawFrame(rawFrame), packetsPerFrame(rawSize / protocol::gige::kPacketData), received(packetsPerFrame)
    {
    }

    void restart()
    {
        base = 0;
        startFrame();
    }
    // A packet that opens a frame: unless it is the first of the frame being collected,
    // collection starts again from it.
    void frameOpensWith(std::uint32_t number)
    {
        if (number == base) return;
        base = number;
        startFrame();
    }
    // False for a packet of an earlier frame; true once stored (or already held).
    bool add(std::uint32_t number, const std::uint8_t* payload)
    {
        if (packetsPerFrame == 0) return false;
        std::int64_t index = static_cast<std::int32_t>(number - base);
        if (index < 0) return false;
        if (index >= static_cast<std::int64_t>(packetsPerFrame)) {
            // A packet of a later frame: this one is abandoned.
            base += static_cast<std::uint32_t>(index / packetsPerFrame * packetsPerFrame);
            index %= packetsPerFrame;
            startFrame();
        }
        if (received[index]) return true;
        received[index] = true;
        ++packets;
        std::memcpy(rawFrame + index * protocol::gige::kPacketData, payload, protocol::gige::kPacketData);
        return true;
    }
    bool complete() const { return packets == packetsPerFrame; }
    bool empty() const { return packets == 0; }
    void startFrame()
    {
        std::fill(received.begin(), received.end(), false);
        packets = 0;
    }
    std::vector<std::uint32_t> missing() const
    {
        std::vector<std::uint32_t> indexes;
        for (std::size_t i = 0; i < packetsPerFrame; ++i)
            if (!received[i]) indexes.push_back(static_cast<std::uint32_t>(i));
        return indexes;
    }

private:
    std::uint8_t* const rawFrame;
    const std::size_t packetsPerFrame;
    std::vector<bool> received;
    std::size_t packets = 0;
    std::uint32_t base = 0;
};

}  // namespace qcam
