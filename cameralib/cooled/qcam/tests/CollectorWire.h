#pragma once

// A camera's stream of numbered packets, through a wire with ordinary faults, into a
// PacketCollector driven as the GigE readers drive it; and the whole-frame oracle: every
// frame handed on holds, in each slot, that slot's packet of one camera frame.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <qCam/CooledProtocol.h>

#include "PacketCollector.h"

namespace qcam::testing {

enum class Road { First, Second };

// One packet on the wire: packet `index` of camera frame `frame` (counted from the first
// frame the camera sent), or a stray of no frame.
struct WirePacket {
    static constexpr std::uint32_t kStray = 0xFFFFFFFF;
    std::uint32_t number = 0;
    std::uint32_t frame = 0;
    std::uint32_t index = 0;
    bool opens = false;  // a stray that carries the opening pattern
};

// The collector on one road, handed packets one at a time as a reader takes them from the
// ring; the processor frees the raw frame at once.
class ReaderDrive {
public:
    static constexpr std::size_t kPacket = protocol::gige::kPacketData;
    // Where a payload names its frame and index (big-endian), and, on the second road, where
    // the closing pattern lies before the end of the raw frame.
    static constexpr std::size_t kFrameAt = 8, kIndexAt = 12, kClosingFromEnd = 8;

    ReaderDrive(Road road, std::uint32_t packetsPerFrame)
        : road(road), packetsPerFrame(packetsPerFrame), raw(packetsPerFrame * kPacket),
          collector(raw.data(), raw.size()), payload(kPacket)
    {
        if (road == Road::Second)
            collector.openWithPattern(protocol::kMarkerGigE, sizeof protocol::kMarkerGigE,
                                      raw.size() - kClosingFromEnd);
    }

    // A stream start; the camera's first frame starts at `firstNumber` (0 after the
    // reset-stream request; a seam reaches the wrap of the count without 2^32 packets).
    void start(std::uint32_t firstNumber)
    {
        if (firstNumber == 0 || road == Road::Second)
            collector.restart();
        else
            collector.restartAt(firstNumber);
    }

    void receive(const WirePacket& packet)
    {
        std::memset(payload.data(), 0, kPacket);
        put32(kFrameAt, packet.frame);
        put32(kIndexAt, packet.index);
        const bool stray = packet.frame == WirePacket::kStray;
        if (road == Road::Second && (stray ? packet.opens : packet.index == 0)) markAt(0);
        if (road == Road::Second && !stray && packet.index == packetsPerFrame - 1) markAt(kPacket - kClosingFromEnd);
        if (collector.add(packet.number, payload.data())) handOn();
    }

    // 100 ms without a packet in live capture: the frame in progress is given up.
    void silence()
    {
        if (!collector.empty()) collector.giveUpFrame();
    }

    // The camera frames handed on, in order.
    const std::vector<std::uint32_t>& delivered() const { return frames; }
    // Frames handed on that are not one camera frame, and what was wrong with the first.
    int wrongFrames() const { return wrong; }
    const std::string& firstWrong() const { return wrongText; }

private:
    void put32(std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i) payload[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
    void markAt(std::size_t at)
    {
        std::memcpy(payload.data() + at, protocol::kMarkerGigE, sizeof protocol::kMarkerGigE);
    }
    std::uint32_t get32(std::size_t at) const
    {
        return std::uint32_t{raw[at]} << 24 | std::uint32_t{raw[at + 1]} << 16 | std::uint32_t{raw[at + 2]} << 8 |
               raw[at + 3];
    }
    void handOn()
    {
        do {
            check();
            collector.frameTaken();
        } while (collector.placeHeld());
    }
    void check()
    {
        const std::uint32_t frame = get32(kFrameAt);
        for (std::uint32_t slot = 0; slot < packetsPerFrame; ++slot) {
            const std::uint32_t holds = get32(slot * kPacket + kFrameAt), index = get32(slot * kPacket + kIndexAt);
            if (holds == frame && index == slot && frame != WirePacket::kStray) continue;
            if (wrong++ > 0) return;
            wrongText = "after " + std::to_string(frames.size()) + " frames, one whose slot " + std::to_string(slot) +
                        " holds packet " + std::to_string(index) + " of frame " + std::to_string(holds);
            if (slot != 0) wrongText += " and slot 0 one of frame " + std::to_string(frame);
            return;
        }
        frames.push_back(frame);
    }

    const Road road;
    const std::uint32_t packetsPerFrame;
    std::vector<std::uint8_t> raw;
    PacketCollector collector;
    std::vector<std::uint8_t> payload;
    std::vector<std::uint32_t> frames;
    int wrong = 0;
    std::string wrongText;
};

// A camera sending frame after frame, numbered from the stream start, and what the wire does
// to each packet on its way to the reader.
class FaultyWire {
public:
    // Packets a late copy can come from.
    static constexpr std::uint32_t kHistory = 256;
    // Strays lie this far apart and ahead of the stream, so that no two confirm each other.
    static constexpr std::uint32_t kStrayDistance = 1u << 24;
    static constexpr std::uint32_t kMostStrays = 64;

    FaultyWire(ReaderDrive& drive, std::uint32_t packetsPerFrame, std::uint32_t firstNumber = 0)
        : drive(drive), packetsPerFrame(packetsPerFrame), nextNumber(firstNumber)
    {
        drive.start(firstNumber);
    }

    // The camera's next packet arrives.
    void pass()
    {
        deliver(next());
        ++cleanRun;
    }
    void passPackets(std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i) pass();
    }
    // Every packet up to the start of camera frame `end`.
    void passTo(std::uint32_t end)
    {
        while (frame < end) pass();
    }
    void lose()
    {
        next();
        fault();
    }
    void passTwice()
    {
        const WirePacket packet = next();
        deliver(packet);
        deliver(packet);
        fault();
    }
    // It arrives after `overtakers` later packets.
    void holdBack(int overtakers)
    {
        heldBack.push_back({next(), overtakers});
        fault();
    }
    // A copy of the camera packet sent `age` packets before the next one arrives.
    void repeatLate(std::uint32_t age)
    {
        if (age >= 1 && age <= history.size()) deliver(history[history.size() - age]);
        fault();
    }
    // A packet of no frame, numbered far ahead of the stream (a few, so that none comes
    // round to the stream's numbers).
    void strayAhead(bool opens)
    {
        if (strays == kMostStrays) return;
        ++strays;
        deliver({nextNumber + strays * kStrayDistance, WirePacket::kStray, 0, opens});
        fault();
    }
    void pause()
    {
        drive.silence();
        fault();
    }
    // The reader starts the stream anew: what was on its way is dropped with the ring, and
    // the camera numbers from 0 again.
    void restart()
    {
        heldBack.clear();
        history.clear();
        if (index != 0) ++frame;
        index = 0;
        nextNumber = 0;
        drive.start(0);
        fault();
    }

    std::uint32_t framesBegun() const { return index == 0 ? frame : frame + 1; }
    // Clean packets in a row since the last fault or frame handed on, against a collector
    // that never stops for good: a run this long hands a frame on.
    bool stalled() const
    {
        return cleanRun > 3 * packetsPerFrame + 2 * PacketCollector::kHeldPackets &&
               drive.delivered().size() == deliveredBefore;
    }

private:
    struct HeldBack {
        WirePacket packet;
        int overtakers;
    };

    WirePacket next()
    {
        const WirePacket packet{nextNumber++, frame, index, false};
        if (++index == packetsPerFrame) {
            index = 0;
            ++frame;
        }
        history.push_back(packet);
        if (history.size() > kHistory) history.pop_front();
        return packet;
    }
    void deliver(const WirePacket& packet)
    {
        const std::size_t before = drive.delivered().size();
        drive.receive(packet);
        if (drive.delivered().size() != before) {
            cleanRun = 0;
            deliveredBefore = drive.delivered().size();
        }
        for (HeldBack& held : heldBack) --held.overtakers;
        for (;;) {
            const auto due = std::find_if(heldBack.begin(), heldBack.end(),
                                          [](const HeldBack& held) { return held.overtakers <= 0; });
            if (due == heldBack.end()) return;
            const WirePacket late = due->packet;
            heldBack.erase(due);
            deliver(late);
        }
    }
    void fault()
    {
        cleanRun = 0;
        deliveredBefore = drive.delivered().size();
    }

    ReaderDrive& drive;
    const std::uint32_t packetsPerFrame;
    std::uint32_t nextNumber;
    std::uint32_t frame = 0;
    std::uint32_t index = 0;
    std::uint32_t strays = 0;
    std::deque<WirePacket> history;
    std::vector<HeldBack> heldBack;
    std::uint32_t cleanRun = 0;
    std::size_t deliveredBefore = 0;
};

}  // namespace qcam::testing
