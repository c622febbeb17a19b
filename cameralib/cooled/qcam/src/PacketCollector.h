#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qcam {

// Collects a camera's numbered 4096-byte packets into whole frames in the raw frame.
//
// After the reset-stream request a camera numbers its packets from 0, so its frames lie on a
// grid of whole frames from 0 (numbers are its 32-bit count, and wrap). A packet goes to
// the slot its distance from the frame in progress gives; a frame is complete when every
// slot holds its own packet, so a repeat fills nothing twice, and a packet that differs from
// the one its slot holds shows two of the camera's frames meeting there: the frame is given
// up and begun anew with it. The camera sends a frame's packets in order: a frame that holds
// none takes only one of its first few (kHeldPackets: a reordering at its start, or a loss),
// never one further on, such as the late end of a frame sent before a stream start under the
// same numbers; a live frame, handed on only whole, then takes a packet into an empty slot
// only within a reordering of the furthest it holds (one beyond a gap leaves it incomplete
// whatever comes; one far behind would join another frame's end to it).
//
// A packet behind the frame in progress (late, or sent again) is dropped; a run of them near
// one another that goes on for longer than a frame's time with no
// packet of the frame in progress among it is the camera numbering anew by itself, and the
// collection follows it (late copies, and what a camera sent before a stream start, come in
// bursts far shorter than that, however many of them come in order); a frame in progress that
// packets behind it (eight or more, none placed in it among them) have outlasted by the
// camera's silence is given up before a packet of it is placed, for that packet is of the new
// numbering.
//
// A packet ahead of the frame in progress is held aside: a few of the next frame's packets may
// overtake the last of this one, and they are placed once this frame is handed on (held packets
// go to a frame in the order they came, each where the frame would have taken it then); one
// that differs from the packet held under its number takes its place, an identical one changes
// nothing (not when the first came). While the camera sends the frame in progress, held packets
// beyond the next frame's first few, which no reordering brings ahead of it, go: a run ahead
// that the camera's own packets interrupt is never followed. When the packets held aside fill
// the hold, the frame in progress lost a packet: it is given up, and the collection follows the
// stream by whole frames to where the held packets show it is, never to a packet that no other
// confirms; at once to the next frame, and further on at once too, except into the numbers a
// numbering before this one reached (two frames past the furthest packet of it that came within
// a frame and a hold after the one before or the furthest so far, from the camera's first
// number on: a stray far ahead comes alone): packets there may be what the camera sent before
// it numbered anew, arriving late, and are followed only once the run ahead (each near the one
// before) has gone on for longer than the camera is silent inside a frame with no packet behind
// the frame in progress among it (until then they go). Where the collection jumps, it keeps the
// grid it left for a frame's time, until a frame is handed on: a packet behind the new frame in
// progress that continues that grid (within a frame and a hold of where its packets stopped) is
// the camera's, and the collection goes back to it at once (what it followed was a run of
// strays that confirm one another, or of stale packets beyond what it saw of the numbering
// before).
//
// A stream start is a boundary of the numbering: until a packet of the new numbering's first
// frame has come (one of its first few), packets behind or ahead of it
// (what the camera sent before the start) are dropped and move nothing.
//
// A stream whose frames open with a pattern (and close with it at a fixed place) is anchored
// after a start at the first packet that carries it and that a packet within a frame after
// it confirms, with no silence between them as long as the camera is ever silent inside a
// frame (else they are of two numberings: what the camera sent before the start, and the new
// one's packets after the wire lost every one up to there), anew at a later one off the grid
// so confirmed until a frame has come (what the camera sent before the start comes first),
// anew at one off the grid once the frame in progress is given up, and anew, near where the
// camera's new numbering reached, once it numbered anew by itself (packets an earlier
// numbering sent, arriving late, lie elsewhere); a frame that lacks the closing pattern is
// given up.
//
// The raw frame is written only by add(), placeHeld() and blankMissing(): the reader calls
// them only while the raw frame is its own, not between handing a frame on and the
// processor's release of it.
class PacketCollector {
public:
    // Packets that may lie ahead of the frame in progress before it is given up; more than a
    // wire's reordering brings across a frame's end.
    static constexpr std::size_t kHeldPackets = 8;

    // `live`: frames are handed on only whole (a single frame may be handed on as it is).
    PacketCollector(std::uint8_t* rawFrame, std::size_t rawSize, bool live);

    // Frames open with `length` bytes of `pattern` at their start and carry them again at
    // `closingOffset` of the raw frame.
    void openWithPattern(const std::uint8_t* pattern, std::size_t length, std::size_t closingOffset);
    // A stream start: the camera numbers its packets from `firstNumber` (0 after the
    // reset-stream request; a stream with an opening pattern is anchored at its first
    // confirmed frame start instead), a frame takes it at most `frameMs` (its exposure and
    // readout) in the millisecond ticks that add() is given, and it is silent inside a frame
    // for less than `silenceMs`.
    void restart(std::uint32_t firstNumber, std::uint32_t frameMs, std::uint32_t silenceMs);

    // Takes one packet, arrived at tick `now`; true when the frame in progress is complete, to
    // be handed on.
    bool add(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now);
    // The complete frame was handed on: the next frame on the grid is in progress. Held
    // packets of it are placed by placeHeld().
    void frameTaken();
    // The raw frame is the reader's again: held packets of the frame in progress go to their
    // slots. True when that completes it.
    bool placeHeld();
    // The frame in progress is given up; the grid stays.
    void giveUpFrame();
    // Zeroes the slots of the frame in progress that no packet filled, for a frame handed on
    // as it is.
    void blankMissing();

    // No packet arrived since the frame in progress began.
    bool empty() const { return arrived == 0; }
    // Packets that went to their slots since the collector began: the stream's progress.
    std::uint64_t slotsFilled() const { return filled; }
    // Some packet of the frame in progress is in its slot.
    bool holdsPackets() const { return packets > 0; }
    // The slots of the frame in progress that no packet filled, and how many a frame has.
    std::vector<std::uint32_t> missing() const;
    std::size_t slotCount() const { return packetsPerFrame; }

private:
    struct HeldPacket {
        std::uint32_t number = 0;
        bool used = false;
        std::uint64_t arrival = 0;  // the packets taken before it
        std::uint32_t at = 0;       // the tick it came
    };

    std::int64_t indexOf(std::uint32_t number) const { return static_cast<std::int32_t>(number - base); }
    bool opens(const std::uint8_t* payload) const;
    bool fitsSlot(std::int64_t index, const std::uint8_t* payload) const;
    bool takes(std::size_t index) const;
    bool outlastedByRun(std::uint32_t now) const;
    bool completed();
    void startFrame();
    void place(std::size_t index, const std::uint8_t* payload);
    void store(std::size_t index, const std::uint8_t* payload);
    void releaseBeyondNextFrame();
    bool withinReorderOfNextFrame(std::uint32_t number) const;
    void hold(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now);
    void noteAhead(std::uint32_t number, std::uint32_t now);
    void holdFrameStart(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now);
    const std::uint8_t* heldPayload(std::size_t slot) const;
    bool followsWithinFrame(std::uint32_t earlier, std::uint32_t later) const;
    bool confirmed(const HeldPacket& packet) const;
    bool accompanied(const HeldPacket& packet) const;
    bool anchorBefore(std::uint32_t number);
    std::size_t confirmedFrameStart(std::uint32_t number) const;
    void followFrameStart(std::uint32_t number);
    void followHeld(std::uint32_t now);
    bool ofEarlierNumbering(std::uint32_t number) const;
    bool nearRenumbered(std::uint32_t number) const;
    void followRenumbered(std::uint32_t number, std::uint32_t now);
    void noteArrival(std::uint32_t number, std::uint32_t now);
    void noteNumberingEnds();
    void keepLeftGrid(std::uint32_t to, std::uint32_t now);
    bool continuesLeftGrid(std::uint32_t number, std::uint32_t now) const;
    bool returnToLeftGrid(std::uint32_t number, const std::uint8_t* payload);
    void noteBehind(std::uint32_t number, std::uint32_t now);
    enum class Move { NextFrame, Jump };
    // `since`: for a jump, when the packet jumped to arrived.
    void settleHeld(Move move, std::uint64_t since = 0);
    void releaseHeld();
    void release(HeldPacket& packet);

    std::uint8_t* const rawFrame;
    const std::size_t packetsPerFrame;
    const bool live;
    std::vector<bool> received;
    std::size_t packets = 0;
    std::size_t arrived = 0;
    std::int64_t furthest = 0;  // the furthest slot a packet filled, while one did
    std::uint32_t base = 0;
    bool anchored = true;
    // Anchored at an opening pattern, but no frame has come since the stream start.
    bool provisional = false;
    // Following a camera that numbered anew by itself, not yet anchored anew: where its new
    // numbering went on to, and when.
    struct Renumbered {
        bool following = false;
        std::uint32_t to = 0;
        std::uint32_t at = 0;
    } renumbered;
    // No packet of the numbering that the last stream start began has come yet.
    bool fresh = false;
    std::uint64_t filled = 0;
    std::uint64_t taken = 0;
    std::uint32_t frameMs = 0;
    std::uint32_t silenceMs = 0;
    // Packets behind the frame in progress that came with none of the frame in progress
    // between them, each near the one before; the last of them, and when the first came.
    std::size_t behindRun = 0;
    std::uint32_t lastBehind = 0;
    std::uint32_t runBegan = 0;
    // Packets behind the frame in progress since a packet was last placed, and when the first came.
    std::size_t behindSincePlaced = 0;
    std::uint32_t firstBehind = 0;
    // Packets came each within the camera's silence inside a frame of the one before since
    // `heardSince`; the last came at `lastHeard`.
    std::uint32_t heardSince = 0;
    std::uint32_t lastHeard = 0;
    // Packets held ahead of the frame in progress, with none behind it or placed in it among
    // them, each near the one before and within the camera's silence of it: when the first
    // came, and the last and when it came.
    bool aheadRun = false;
    std::uint32_t aheadBegan = 0;
    std::uint32_t lastAhead = 0;
    std::uint32_t lastAheadNumber = 0;

    // The camera's first number, how far past it the numberings before the present one reached
    // and the present one reaches (-1: not to it), and the last packet of the present one.
    std::uint32_t origin = 0;
    std::int64_t earlierReach = -1;
    std::int64_t reachedInNumbering = -1;
    bool arrivedInNumbering = false;
    std::uint32_t lastArrival = 0;

    // The grid a jump left: its frame in progress, where its packets stopped, where the first
    // jump went, and when.
    struct LeftGrid {
        bool valid = false;
        std::uint32_t base = 0;
        std::uint32_t next = 0;
        std::uint32_t jumpedTo = 0;
        std::uint32_t at = 0;
    } left;

    std::vector<std::uint8_t> pattern;
    std::size_t closingOffset = 0;

    std::array<HeldPacket, kHeldPackets> held{};
    std::vector<std::uint8_t> heldPayloads;
    std::size_t heldCount = 0;
    bool placePending = false;
};

}  // namespace qcam
