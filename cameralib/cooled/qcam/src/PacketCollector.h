#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PacketNumbering.h"

namespace qcam {

// Collects a camera's numbered 4096-byte packets into whole frames in the raw frame.
//
// After the reset-stream request a camera numbers its packets from 0 and sends each frame's
// packets in order, so its frames lie on a grid of whole frames from 0 (numbers are its 32-bit
// count, and wrap). A packet goes to the slot its distance from the frame in progress gives; a
// frame is complete when every slot holds its own packet. What else reaches the reader is told
// apart from the camera's stream by where its numbers lie and what it holds, never by when it
// comes (a camera promises no pause between its frames): repeats and late copies (behind, or
// into a slot that holds their twin), a few packets of the next frame that overtake the end of
// this one (just ahead), strays (alone, far ahead), and packets the camera sent before a stream
// start or before it numbered anew by itself, arriving late (a run, in order, under numbers of
// another numbering: far ahead of the stream, or behind it and on into the frame in progress,
// holding other packets than the camera sent under those numbers, or, for a camera armed for
// each frame, in the very slots of the frame in progress).
//
// The state, in groups with their lifetimes:
// - The frame in progress (`received`, `packets`, `arrived`, `furthest`, `leap`, `askedAgain`):
//   emptied by startFrame() at a stream start, whenever the frame is given up, completed and
//   taken, or the grid moves. `packets` counts the slots `received` marks, `furthest` is the
//   furthest of them (0 while none is), and `arrived` counts the packets add() took since it
//   began, placed or not (a packet whose steps begin the frame anew counts for the new one);
//   the frame is empty() while neither is above 0. Only a single frame leaps (takes a packet
//   beyond a reordering of its furthest) or is asked again for what it lacks (then it leaps no
//   more); an open `leap` starts below `furthest`.
// - The grid (`base`, the number of the frame in progress's slot 0): moved by whole frames
//   (frameTaken(), a jump, a camera numbering anew) or to a frame start the second road anchors
//   at; set to the camera's first number by restart().
// - The hold (`held`, `heldPayloads`, `heldCount`, `placePending`): packets ahead of the frame
//   in progress, at most kHeldPackets, `heldCount` of them used; emptied by a start, the
//   collection going back to the grid left, a run behind of kBehindRunPackets and a burst's
//   begin, while a move to the next frame or a jump keeps those that fit the new frame in
//   progress. `placePending` is raised by frameTaken() when something is held, for placeHeld()
//   to place it before the next packet is taken.
// - The anchoring (`anchored`, `provisional`, `fresh`, `renumbered`): where the grid comes from
//   since the last start. Only these combinations occur:
//       first road (no opening pattern): anchored, never provisional, never following a
//       renumbering; fresh from a start until a packet of the frame in progress is placed.
//       second road, after a start: not anchored, provisional and fresh, until a frame start
//       that a later packet confirms anchors it (no longer fresh, still provisional); the first
//       frame completed with its closing pattern ends provisional for good.
//       second road, after the camera numbered anew by itself: not anchored and not fresh;
//       following its new numbering (`renumbered.following`) until a confirmed frame start
//       near where it went on to anchors it, or, when it went on nowhere for the camera's
//       silence, no longer following (then any confirmed frame start anchors it).
//   So `renumbered.following` implies not anchored, `fresh` implies either anchored on the
//   first road or provisional on the second, and not anchored implies an opening pattern.
// - The grid left by a jump (`left`): valid only while anchored and no longer provisional,
//   from a jump until a frame is taken, the collection goes back to it, a start, or a camera
//   numbering anew; it counts for a frame's time (frameMs) after the jump it keeps.
// - The runs: behind the frame in progress (`behindRun`, `lastBehind`, `runBegan`:
//   packets each near the one before; `behindSincePlaced`, `firstBehind`: every packet behind
//   since one was last placed), both ended by a packet placed, and `recentRun`, the latest run
//   behind whatever came amid it, ended by a frame taken, a burst's begin or a camera numbering
//   anew followed; ahead of it (`aheadRun`,
//   `aheadBegan`, `lastAhead`, `lastAheadNumber`), ended by a packet that fills a slot or one
//   behind. All cleared by a start. A burst (`burst`: a run behind that went on into the frame
//   in progress holding other packets than the camera sent under those numbers) goes on while
//   packets follow it, each within a frame and a reordering of the one before, until
//   kReorderReach in a row do not or for the camera's silence at most; ended by a start.
//   `frameBeforeWhole`: the raw frame still holds the frame handed on just before where the
//   frame in progress has no packet, from a frame taken until the frame is begun anew or moves.
// - The numberings (`origin`, `earlierReach`, `reachedInNumbering`, `arrivedInNumbering`,
//   `lastArrival`): how far past the camera's first number the present numbering reaches and
//   those before it reached, kept across starts with the same first number, and across
//   captures (continueNumbering(), numbering()); the present one's reach becomes part of the
//   earlier ones' (two frames further) at a start or when the camera numbers anew by itself.
//   `heardSince` and `lastHeard` note since when packets came with no silence between them as
//   long as the camera's inside a frame.
//
// The raw frame is written only by add(), placeHeld() and blankMissing(): the reader calls
// them only while the raw frame is its own, not between handing a frame on and the
// processor's release of it.
class PacketCollector {
public:
    // Packets that may lie ahead of the frame in progress before it is given up; more than a
    // wire's reordering brings across a frame's end.
    static constexpr std::size_t kHeldPackets = 8;
    // How far a wire's reordering moves a packet among its neighbours: a live frame takes a
    // packet into an empty slot only within this of the furthest it holds, and two packets of
    // one stream that come one after the other lie within a frame and this of each other.
    static constexpr std::size_t kReorderReach = 8;
    // A frame's first few packets: one of them opens a frame that holds none (its first lost,
    // or overtaken), and those of the next frame may overtake the end of the frame in progress.
    static constexpr std::size_t kOpeningPackets = 8;
    // A jump keeps no held packet that arrived more than this many packets before the one it
    // jumps to: the camera sent it before a stream start, while the new numbering had not come.
    static constexpr std::size_t kJumpArrivalWindow = 8;
    // Packets behind the frame in progress that make a run: the stream is not where the held
    // packets would have it, and a frame in progress that such a run outlasts by the camera's
    // silence is given up.
    static constexpr std::size_t kBehindRunPackets = 8;
    // What the hold keeps: the packets of the next frame that overtake the end of the frame in
    // progress, and those a reordering brings ahead of it.
    static_assert(kOpeningPackets <= kHeldPackets, "the next frame's first few packets fit in the hold");
    static_assert(kReorderReach <= kHeldPackets, "a reordering across a frame's end fits in the hold");
    // A jump keeps the packets of its frame that a reordering brought ahead of the one it jumps
    // to, which came before it by no more than a reordering moves them.
    static_assert(kJumpArrivalWindow >= kReorderReach, "a jump keeps what a reordering brought ahead");
    // A reordering leaves fewer packets behind the frame in progress than make a run.
    static_assert(kBehindRunPackets >= kReorderReach, "a reordering makes no run behind");

    // `live`: frames are handed on only whole (a single frame may be handed on as it is).
    // `armedForOneFrame`: the camera sends the single frame it was armed for and no other (a
    // camera that streams on may be followed to a later frame).
    PacketCollector(std::uint8_t* rawFrame, std::size_t rawSize, bool live, bool armedForOneFrame);

    // Frames open with `length` bytes of `pattern` at their start and carry them again at
    // `closingOffset` of the raw frame.
    void openWithPattern(const std::uint8_t* pattern, std::size_t length, std::size_t closingOffset);
    // A stream start: the camera numbers its packets from `firstNumber` (0 after the
    // reset-stream request; a stream with an opening pattern is anchored at its first
    // confirmed frame start instead), a frame takes it at most `frameMs` (its exposure and
    // readout) in the millisecond ticks that add() is given, and it is silent inside a frame
    // for less than `silenceMs`.
    void restart(std::uint32_t firstNumber, std::uint32_t frameMs, std::uint32_t silenceMs);
    // A capture begins knowing how far the camera's numbering reached in the captures before
    // (before its first restart()); numbering() tells the next capture how far it reaches.
    void continueNumbering(const PacketNumbering& before);
    PacketNumbering numbering() const;

    // Takes one packet, arrived at tick `now`; true when the frame in progress is complete, to
    // be handed on. Its steps, in the order that gives each rule its precedence (R: the state a
    // step reads; W: what it writes):
    //  1. A frame of no slots takes nothing; any other packet counts (W `taken`, and `arrived`
    //     once the steps below are done).
    //  2. noteArrival: the present numbering's reach, and since when the camera has not been
    //     silent. R/W `reachedInNumbering`, `arrivedInNumbering`, `lastArrival`, `heardSince`,
    //     `lastHeard`; R `origin`.
    //  3. followRenumbered: where a camera that numbered anew by itself went on to, or that it
    //     went on nowhere for its silence. R/W `renumbered`.
    //  4. followBurst: a packet that goes on from a burst is dropped; any other ends it. R/W
    //     `burst`.
    //  5. Anchoring, second road. Not anchored: anchorBefore() anchors the grid at a held frame
    //     start this packet confirms and places the held packets (W `anchored`, `fresh`,
    //     `renumbered`, `base`, the frame, the hold); else the packet is held if it opens a
    //     frame (W the hold, the ahead run), and nothing more happens. Provisional (also right
    //     after anchorBefore() anchored): followFrameStart() moves the grid to a later
    //     confirmed frame start (W `base`, the frame, the hold). R the hold, `heardSince`,
    //     `renumbered`.
    //  6. Back to the grid left: within a frame's time of a jump, a packet behind the frame in
    //     progress that continues the grid the jump left, other than one going on from a run
    //     behind, takes the collection back there, in that grid's frame. R `left`, `base`,
    //     `recentRun`; W `base`, `left`, `behindRun`, the frame, the hold, `placePending`.
    //  7. Behind the frame in progress: a frame start is held while provisional; any other
    //     packet counts towards the runs behind (noteBehind; R `frameBeforeWhole` and the raw
    //     frame, for a packet that differs from the frame handed on before), which may empty the
    //     hold, or, once a run goes on for longer than a frame's time, follow the camera's new
    //     numbering. R/W the runs behind, `aheadRun`, and on following the numberings, `left`,
    //     the frame, `anchored`, `renumbered`, `base`, the hold.
    //  8. A burst begins: in a live frame, a packet in the frame in progress or ahead of it that
    //     goes on from a run behind one of whose packets differed from the frame handed on
    //     before, or that differs from the packet its slot holds, unless the run came in the
    //     camera's first numbers: the frame and the hold are given up, and the packet dropped (R
    //     `recentRun`, the raw frame; W `burst`, the frame, the hold).
    //  9. In the frame in progress (a packet with the opening pattern only into slot 0; one
    //     elsewhere in it goes on to step 11 as a packet ahead does): a frame that a run behind
    //     has outlasted is given up (R `behindSincePlaced`, `firstBehind`); a single frame's
    //     leap that the camera's packets come back from is undone (R/W `leap`, the frame; R
    //     `askedAgain`); the packet goes in if the frame takes it (takes(): R `received`,
    //     `packets`, `furthest`, `askedAgain`, `live`); then W `fresh`, the frame (a single
    //     frame's `leap` opens), `filled`, the runs, and, once anchored and confirmed, the held
    //     packets beyond the next frame's first few go. A repeat fills nothing; a packet that
    //     differs from the one its slot holds shows two of the camera's frames meeting there,
    //     and the frame begins anew with it. A complete frame with its closing pattern ends
    //     provisional (W `provisional`); one without is given up.
    // 10. Ahead while fresh: dropped (what the camera sent before the start).
    // 11. Ahead: held (W the hold, the ahead run). A full hold shows the frame in progress lost
    //     a packet: followHeld() moves the collection by whole frames to the first held packet
    //     another confirms, into the numbers an earlier numbering reached only once the run
    //     ahead has gone on for longer than the camera's silence, a single frame of a camera
    //     armed for it alone never beyond the next frame, and keeps the grid it left. R the
    //     hold, `base`, `origin`, `earlierReach`, `aheadBegan`, `armedForOneFrame`; W `left`,
    //     `base`, the frame, the hold.
    bool add(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now);
    // The complete frame was handed on: the next frame on the grid is in progress. Held
    // packets of it are placed by placeHeld().
    void frameTaken();
    // The raw frame is the reader's again: held packets of the frame in progress go to their
    // slots. True when that completes it.
    bool placeHeld();
    // The frame in progress is given up; the grid stays.
    void giveUpFrame();
    // The camera fell silent inside the single frame in progress, which is now handed on as it
    // is or asked again for what it lacks.
    void fellSilent();
    // The camera was asked again for the packets the single frame in progress lacks: they come
    // behind the furthest it holds.
    void missingAskedFor();
    // Zeroes the slots of the frame in progress that no packet filled, for a frame handed on
    // as it is.
    void blankMissing();

    // No packet arrived since the frame in progress began, and none is in its slots (held
    // packets placed when it began arrived before it).
    bool empty() const { return arrived == 0 && packets == 0; }
    // Packets that went to their slots since the collector began: the stream's progress.
    std::uint64_t slotsFilled() const { return filled; }
    // Some packet of the frame in progress is in its slot.
    bool holdsPackets() const { return packets > 0; }
    // The collection waits for a frame start that a packet after it confirms (second road):
    // the packets that came were none of a frame it can place.
    bool awaitsFrameStart() const { return !anchored; }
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
    // The furthest apart two packets of one stream that come one after the other lie: a frame
    // lost between them, and a reordering.
    std::int64_t streamStep() const { return static_cast<std::int64_t>(packetsPerFrame + kReorderReach); }
    bool opens(const std::uint8_t* payload) const;
    bool fitsSlot(std::int64_t index, const std::uint8_t* payload) const;
    bool takes(std::size_t index) const;
    bool comesBackFromLeap(std::size_t index) const;
    void undoLeap();
    bool take(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now);
    bool outlastedByRun(std::uint32_t now) const;
    bool completed();
    bool burstGoesOn(std::uint32_t number, std::int64_t index, const std::uint8_t* payload) const;
    void beginBurst(std::uint32_t number, std::uint32_t now);
    bool followBurst(std::uint32_t number, std::uint32_t now);
    void noteRecentRun(std::uint32_t number, bool differs);
    bool differsFromFrameBefore(std::uint32_t number, const std::uint8_t* payload) const;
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
    std::int64_t presentReach() const;
    void keepLeftGrid(std::uint32_t to, std::uint32_t now);
    bool continuesLeftGrid(std::uint32_t number, std::uint32_t now) const;
    bool returnToLeftGrid(std::uint32_t number, const std::uint8_t* payload);
    void noteBehind(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now);
    enum class Move { NextFrame, Jump };
    // `since`: for a jump, when the packet jumped to arrived.
    void settleHeld(Move move, std::uint64_t since = 0);
    void releaseHeld();
    void release(HeldPacket& packet);

    std::uint8_t* const rawFrame;
    const std::size_t packetsPerFrame;
    const bool live;
    const bool armedForOneFrame;
    std::vector<bool> received;
    std::size_t packets = 0;
    std::size_t arrived = 0;
    std::int64_t furthest = 0;  // the furthest slot a packet filled, while one did
    // A single frame took a packet beyond a reordering of the furthest it held, which stood
    // at `from`.
    struct Leap {
        bool open = false;
        std::int64_t from = 0;
    } leap;
    // The camera was asked again for what the single frame lacks.
    bool askedAgain = false;
    // The frame in progress followed the one handed on just before, which the raw frame holds
    // where no packet of the frame in progress has come since.
    bool frameBeforeWhole = false;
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
    // The latest run of packets behind the frame in progress since the last frame handed on,
    // whether or not packets of the frame in progress came amid it (see noteRecentRun()): its
    // packets and the last, whether one of them differed from the frame handed on before, and
    // whether a packet behind came in the camera's first numbers.
    struct RecentRun {
        std::size_t packets = 0;
        std::uint32_t last = 0;
        bool foreign = false;
        bool fromFirstNumbers = false;
    } recentRun;
    // A run behind that went on into the frame in progress or beyond where a packet differs from
    // what the camera sent: a wire delivering what an earlier numbering sent (see burstGoesOn());
    // its last packet, when it began, and the packets since its last that did not go on from it.
    struct Burst {
        bool on = false;
        std::uint32_t last = 0;
        std::uint32_t began = 0;
        std::size_t missed = 0;
    } burst;

    std::vector<std::uint8_t> pattern;
    std::size_t closingOffset = 0;

    std::array<HeldPacket, kHeldPackets> held{};
    std::vector<std::uint8_t> heldPayloads;
    std::size_t heldCount = 0;
    bool placePending = false;
};

}  // namespace qcam
