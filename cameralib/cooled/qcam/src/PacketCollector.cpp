#include "PacketCollector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <qCam/CooledProtocol.h>

namespace qcam {

namespace {

constexpr std::size_t kPacketBytes = protocol::gige::kPacketData;

}  // namespace

PacketCollector::PacketCollector(std::uint8_t* rawFrame, std::size_t rawSize, bool live, bool armedForOneFrame)
    : rawFrame(rawFrame), packetsPerFrame(rawSize / kPacketBytes), live(live), armedForOneFrame(armedForOneFrame),
      received(packetsPerFrame), heldPayloads(kHeldPackets * kPacketBytes)
{
}

void PacketCollector::openWithPattern(const std::uint8_t* opening, std::size_t length, std::size_t closing)
{
    pattern.assign(opening, opening + std::min(length, kPacketBytes));
    // A frame without room for the closing pattern carries none.
    const bool fits = length <= kPacketBytes && closing + length <= packetsPerFrame * kPacketBytes;
    closingOffset = fits ? closing : packetsPerFrame * kPacketBytes;
    anchored = false;
}

void PacketCollector::restart(std::uint32_t firstNumber, std::uint32_t frameTimeMs, std::uint32_t silenceTimeMs)
{
    noteNumberingEnds();
    if (firstNumber != origin) earlierReach = -1;
    origin = firstNumber;
    base = firstNumber;
    frameMs = frameTimeMs;
    silenceMs = silenceTimeMs;
    anchored = pattern.empty();
    provisional = !pattern.empty();
    fresh = true;
    renumbered.following = false;
    behindRun = 0;
    behindSincePlaced = 0;
    aheadRun = false;
    left.valid = false;
    burst.on = false;
    recentRun = {};
    startFrame();
    releaseHeld();
    placePending = false;
}

void PacketCollector::continueNumbering(const PacketNumbering& before)
{
    origin = before.first;
    earlierReach = before.reach;
}

PacketNumbering PacketCollector::numbering() const
{
    return {origin, std::max(earlierReach, presentReach())};
}

bool PacketCollector::add(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now)
{
    if (packetsPerFrame == 0) return false;
    ++taken;
    const bool complete = take(number, payload, now);
    // Counted once the steps are done: a frame that one of them began anew has this packet's
    // arrival.
    ++arrived;
    return complete;
}

bool PacketCollector::take(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now)
{
    noteArrival(number, now);
    followRenumbered(number, now);
    if (followBurst(number, now)) return false;
    if (!anchored && !anchorBefore(number)) {
        if (opens(payload)) holdFrameStart(number, payload, now);
        return false;
    }
    if (provisional) followFrameStart(number);
    if (continuesLeftGrid(number, now)) return returnToLeftGrid(number, payload);
    const std::int64_t index = indexOf(number);
    if (index < 0) {
        if (provisional && opens(payload))
            holdFrameStart(number, payload, now);
        else
            noteBehind(number, payload, now);
        return false;
    }
    if (burstGoesOn(number, index, payload)) {
        beginBurst(number, now);
        return false;
    }
    if (index < static_cast<std::int64_t>(packetsPerFrame) && fitsSlot(index, payload)) {
        const auto slot = static_cast<std::size_t>(index);
        if (outlastedByRun(now)) startFrame();
        if (comesBackFromLeap(slot)) undoLeap();
        if (!takes(slot)) return false;
        fresh = false;
        place(slot, payload);
        return completed();
    }
    if (fresh) return false;
    hold(number, payload, now);
    if (heldCount == kHeldPackets) followHeld(now);
    return completed();
}

void PacketCollector::frameTaken()
{
    left.valid = false;
    base += static_cast<std::uint32_t>(packetsPerFrame);
    startFrame();
    frameBeforeWhole = true;
    recentRun = {};
    placePending = heldCount > 0;
}

bool PacketCollector::placeHeld()
{
    if (!placePending) return false;
    placePending = false;
    settleHeld(Move::NextFrame);
    return completed();
}

void PacketCollector::giveUpFrame()
{
    startFrame();
}

// A frame in progress that holds no packet yet (nothing anchored, only what may open it held)
// is not the one the camera sends again.
void PacketCollector::missingAskedFor()
{
    askedAgain = packets > 0;
}

// A leap that the camera's packets never came back from before it fell silent may be the end of
// the frame before as well as the camera's own packets after a loss: nothing tells them apart,
// and the frame, handed on as it is or asked again for what it lacks, keeps none of it.
void PacketCollector::fellSilent()
{
    if (leap.open && !askedAgain) undoLeap();
}

void PacketCollector::blankMissing()
{
    for (std::size_t i = 0; i < packetsPerFrame; ++i)
        if (!received[i]) std::memset(rawFrame + i * kPacketBytes, 0, kPacketBytes);
}

std::vector<std::uint32_t> PacketCollector::missing() const
{
    std::vector<std::uint32_t> indexes;
    for (std::size_t i = 0; i < packetsPerFrame; ++i)
        if (!received[i]) indexes.push_back(static_cast<std::uint32_t>(i));
    return indexes;
}

bool PacketCollector::opens(const std::uint8_t* payload) const
{
    return !pattern.empty() && std::memcmp(payload, pattern.data(), pattern.size()) == 0;
}

// Slot 0 of a stream with an opening pattern is the only place for a packet that carries it.
bool PacketCollector::fitsSlot(std::int64_t index, const std::uint8_t* payload) const
{
    return index == 0 || !opens(payload);
}

// The camera sends a frame's packets in order: a frame that holds none takes one of its first
// few (a reordering at its start, or a loss), never one further on, which may be of the frame
// before a stream start (its late end). A frame takes the others within a reordering of the
// furthest it holds. A live frame, handed on only whole, takes no other into an empty slot: one
// beyond leaves it incomplete whatever comes, and may be another frame's end, as may one far
// behind. A single frame, handed on as it is, also takes one beyond (it lost packets, and keeps
// what comes after them: a leap, which the camera's packets coming back undo), and one far
// behind only once the camera was asked again for what it lacks. A packet into a slot that
// holds one goes on to store(), which tells a repeat from another frame's packet; but a single
// frame's slot far behind the furthest it holds was filled in the camera's order, and one that
// comes there before it was asked again is no packet of it.
bool PacketCollector::takes(std::size_t index) const
{
    const auto at = static_cast<std::int64_t>(index);
    const auto reach = static_cast<std::int64_t>(kReorderReach);
    const bool farBehind = at < furthest - reach;
    if (received[index]) return live || !farBehind || askedAgain;
    if (packets == 0) return at < static_cast<std::int64_t>(kOpeningPackets);
    if (!farBehind && at <= furthest + reach) return true;
    return !live && (!farBehind || askedAgain);
}

// A single frame that leapt beyond a reordering of the furthest it held gets a packet into an
// empty slot just after where it stood before the leap (within a reordering), before the
// camera was asked again for anything: the camera's packets go on from where they were, and
// what the frame took beyond was not the camera's but what it sent before under the same
// numbers (the end of the frame before a stream start, arriving late amid this one).
bool PacketCollector::comesBackFromLeap(std::size_t index) const
{
    if (!leap.open || askedAgain || received[index]) return false;
    const auto at = static_cast<std::int64_t>(index);
    return at > leap.from && at <= leap.from + static_cast<std::int64_t>(kReorderReach);
}

// What the frame took beyond a reordering of where it stood before its leap leaves it.
void PacketCollector::undoLeap()
{
    const std::int64_t keptTo = leap.from + static_cast<std::int64_t>(kReorderReach);
    furthest = 0;
    for (std::size_t slot = 0; slot < packetsPerFrame; ++slot) {
        if (!received[slot]) continue;
        if (static_cast<std::int64_t>(slot) <= keptTo) {
            furthest = static_cast<std::int64_t>(slot);
            continue;
        }
        received[slot] = false;
        --packets;
    }
    leap.open = false;
}

// Packets behind the frame in progress have come, none placed in it among them, for longer than
// the camera is ever silent inside a frame (however often late copies among them broke their
// run): what the frame holds came before them.
bool PacketCollector::outlastedByRun(std::uint32_t now) const
{
    return behindSincePlaced >= kBehindRunPackets && now - firstBehind > silenceMs;
}

bool PacketCollector::completed()
{
    if (packets != packetsPerFrame) return false;
    const bool closes = pattern.empty() || closingOffset + pattern.size() > packetsPerFrame * kPacketBytes ||
                        std::memcmp(rawFrame + closingOffset, pattern.data(), pattern.size()) == 0;
    if (!closes) startFrame();
    if (closes) provisional = false;
    return closes;
}

void PacketCollector::startFrame()
{
    std::fill(received.begin(), received.end(), false);
    packets = 0;
    arrived = 0;
    furthest = 0;
    leap.open = false;
    askedAgain = false;
    frameBeforeWhole = false;
}

// A run of packets behind the frame in progress, each near the one before, that goes on into it
// or beyond and differs from packets the camera sent under the same numbers (one of the frame
// handed on just before, which the raw frame still holds where no packet of the frame in
// progress has come, or, going on, one the slot of the frame in progress holds) is neither the
// camera's stream, which goes forward, nor copies of it, which hold what it sent: it is a wire
// delivering what an earlier numbering sent. A camera that numbers anew by itself begins at its
// first number (its new numbering is followed once it outlasts the camera's silence). The wire
// may deliver the camera's own packets amid a burst.
bool PacketCollector::burstGoesOn(std::uint32_t number, std::int64_t index, const std::uint8_t* payload) const
{
    const std::int64_t afterRun = static_cast<std::int32_t>(number - recentRun.last);
    if (!live || recentRun.packets < kBehindRunPackets || recentRun.fromFirstNumbers || afterRun <= 0 ||
        afterRun > streamStep())
        return false;
    const auto slot = static_cast<std::size_t>(index);
    const bool meetsSlot = index < static_cast<std::int64_t>(packetsPerFrame) && received[slot] &&
                           std::memcmp(rawFrame + slot * kPacketBytes, payload, kPacketBytes) != 0;
    return recentRun.foreign || meetsSlot;
}

// A packet behind the frame in progress in the numbers of the frame handed on just before,
// whose slot the frame in progress has not filled again, that differs from the packet it held.
bool PacketCollector::differsFromFrameBefore(std::uint32_t number, const std::uint8_t* payload) const
{
    const std::int64_t slot = indexOf(number) + static_cast<std::int64_t>(packetsPerFrame);
    if (!live || !frameBeforeWhole || slot < 0 || received[static_cast<std::size_t>(slot)]) return false;
    return std::memcmp(rawFrame + static_cast<std::size_t>(slot) * kPacketBytes, payload, kPacketBytes) != 0;
}

// The frame in progress, which may hold packets of the burst that went into slots it lacked
// before it met the camera's, is given up, and so is what is held ahead of it; the run behind
// is the burst's.
void PacketCollector::beginBurst(std::uint32_t number, std::uint32_t now)
{
    burst = {true, number, now, 0};
    recentRun = {};
    startFrame();
    releaseHeld();
    placePending = false;
}

// A packet that lies a frame and a reordering beyond the burst's last at most goes on from it,
// and is dropped. The burst ends once kReorderReach packets in a row did not go on from it (the
// camera's own, which the wire may deliver amid it, are taken as they come), or once it has
// gone on for longer than the camera is silent inside a frame: a wire delivers what it held at
// once, and a run that goes on for longer is a stream.
bool PacketCollector::followBurst(std::uint32_t number, std::uint32_t now)
{
    if (!burst.on) return false;
    const std::int64_t step = static_cast<std::int32_t>(number - burst.last);
    const bool goesOn = step > 0 && step <= streamStep();
    burst.missed = goesOn ? 0 : burst.missed + 1;
    burst.on = burst.missed < kReorderReach && now - burst.began <= silenceMs;
    if (burst.on && goesOn) burst.last = number;
    return burst.on && goesOn;
}

// The latest run of packets behind the frame in progress, each near the one before (a repeat or
// a reordering within it neither adds to it nor breaks it), whether or not packets of the frame
// in progress came amid it; `foreign` once one of them differs from the frame handed on before.
// A packet behind in the camera's first numbers (a frame and a reordering from its first number)
// shows a camera that numbers anew by itself. All of it counts since the last frame handed on.
void PacketCollector::noteRecentRun(std::uint32_t number, bool differs)
{
    const std::int64_t distance = static_cast<std::int32_t>(number - recentRun.last);
    const std::int64_t fromOrigin = static_cast<std::int32_t>(number - origin);
    const bool within = recentRun.packets > 0 && distance <= 0 && distance >= -streamStep();
    if (!within && (recentRun.packets == 0 || distance < -streamStep() || distance > streamStep())) {
        recentRun.packets = 0;
        recentRun.foreign = false;
    }
    recentRun.foreign = recentRun.foreign || differs;
    recentRun.fromFirstNumbers = recentRun.fromFirstNumbers || (fromOrigin >= 0 && fromOrigin <= streamStep());
    if (within) return;
    ++recentRun.packets;
    recentRun.last = number;
}

// A packet placed, here or from the hold, ends a run behind the frame in progress; one that
// fills a slot ends a run ahead of it. One beyond a reordering of the furthest a single frame
// held is a leap from there (the latest counts).
void PacketCollector::store(std::size_t index, const std::uint8_t* payload)
{
    behindRun = 0;
    behindSincePlaced = 0;
    std::uint8_t* slot = rawFrame + index * kPacketBytes;
    if (received[index]) {
        if (std::memcmp(slot, payload, kPacketBytes) == 0) return;
        startFrame();
    }
    if (!live && !askedAgain && packets > 0 &&
        static_cast<std::int64_t>(index) > furthest + static_cast<std::int64_t>(kReorderReach))
        leap = {true, furthest};
    received[index] = true;
    furthest = std::max(furthest, static_cast<std::int64_t>(index));
    ++packets;
    ++filled;
    aheadRun = false;
    std::memcpy(slot, payload, kPacketBytes);
}

// A packet of the frame in progress as it comes: where it fills a slot, the camera sends that
// frame, and no reordering brings a packet beyond the next frame's first few ahead of it.
void PacketCollector::place(std::size_t index, const std::uint8_t* payload)
{
    const std::uint64_t filledBefore = filled;
    store(index, payload);
    if (filled != filledBefore && anchored && !provisional) releaseBeyondNextFrame();
}

void PacketCollector::releaseBeyondNextFrame()
{
    for (HeldPacket& packet : held)
        if (!withinReorderOfNextFrame(packet.number)) release(packet);
}

bool PacketCollector::withinReorderOfNextFrame(std::uint32_t number) const
{
    return indexOf(number) < static_cast<std::int64_t>(packetsPerFrame + kOpeningPackets);
}

// A packet that differs from the one held under its number is the camera's later packet of
// that number (it numbered anew): it takes the older one's place. An identical one is a
// repeat, and keeps the first one's arrival.
void PacketCollector::hold(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now)
{
    noteAhead(number, now);
    for (std::size_t slot = 0; slot < kHeldPackets; ++slot) {
        if (!held[slot].used || held[slot].number != number) continue;
        if (std::memcmp(heldPayload(slot), payload, kPacketBytes) == 0) return;
        std::memcpy(heldPayloads.data() + slot * kPacketBytes, payload, kPacketBytes);
        held[slot].arrival = taken;
        held[slot].at = now;
        return;
    }
    for (std::size_t slot = 0; slot < kHeldPackets; ++slot) {
        if (held[slot].used) continue;
        held[slot] = {number, true, taken, now};
        std::memcpy(heldPayloads.data() + slot * kPacketBytes, payload, kPacketBytes);
        ++heldCount;
        return;
    }
}

// Packets held each near the one before (within a frame and a reordering) and within the camera's
// silence of it, with none behind the frame in progress or placed in it among them, make a run
// ahead of it.
void PacketCollector::noteAhead(std::uint32_t number, std::uint32_t now)
{
    const std::int64_t distance = static_cast<std::int32_t>(number - lastAheadNumber);
    if (!aheadRun || now - lastAhead > silenceMs || distance < -streamStep() || distance > streamStep()) {
        aheadRun = true;
        aheadBegan = now;
    }
    lastAhead = now;
    lastAheadNumber = number;
}

// A packet that may open the frame to anchor at; a full hold gives way to it.
void PacketCollector::holdFrameStart(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now)
{
    if (heldCount == kHeldPackets) releaseHeld();
    hold(number, payload, now);
}

const std::uint8_t* PacketCollector::heldPayload(std::size_t slot) const
{
    return heldPayloads.data() + slot * kPacketBytes;
}

bool PacketCollector::followsWithinFrame(std::uint32_t earlier, std::uint32_t later) const
{
    const std::int64_t distance = static_cast<std::int32_t>(later - earlier);
    return distance > 0 && distance <= static_cast<std::int64_t>(packetsPerFrame);
}

// Another held packet follows it within a frame: the stream runs there.
bool PacketCollector::confirmed(const HeldPacket& packet) const
{
    for (const HeldPacket& other : held)
        if (other.used && followsWithinFrame(packet.number, other.number)) return true;
    return false;
}

// Another held packet lies within a frame of it: a packet of the stream, not a stray.
bool PacketCollector::accompanied(const HeldPacket& packet) const
{
    for (const HeldPacket& other : held)
        if (other.used && (followsWithinFrame(packet.number, other.number) ||
                           followsWithinFrame(other.number, packet.number)))
            return true;
    return false;
}

// A stream with an opening pattern is anchored at a held packet that carries it once the
// packet `number` follows it within a frame: a stray that carries the pattern stays alone.
bool PacketCollector::anchorBefore(std::uint32_t number)
{
    const std::size_t anchor = confirmedFrameStart(number);
    if (anchor == kHeldPackets) return false;
    anchored = true;
    renumbered.following = false;
    fresh = false;
    base = held[anchor].number;
    settleHeld(Move::Jump, held[anchor].arrival);
    return true;
}

// Of the held packets that carry the opening pattern, that `number` follows within a frame and
// that came since the collector last heard nothing for as long as the camera is ever silent
// inside a frame, the latest (following a camera that numbered anew by itself, only near where
// its new numbering went on to); once anchored, only those off the grid. kHeldPackets when none
// is. (A frame start the camera sent before a stream start is not confirmed by a packet of the
// new numbering that takes the numbers after it once the wire lost every packet up to there.)
std::size_t PacketCollector::confirmedFrameStart(std::uint32_t number) const
{
    const auto frame = static_cast<std::int64_t>(packetsPerFrame);
    std::size_t anchor = kHeldPackets;
    for (std::size_t slot = 0; slot < kHeldPackets; ++slot) {
        const HeldPacket& packet = held[slot];
        if (!packet.used || !followsWithinFrame(packet.number, number) ||
            static_cast<std::int32_t>(packet.at - heardSince) < 0 || !opens(heldPayload(slot)) ||
            !nearRenumbered(packet.number))
            continue;
        const std::int64_t index = indexOf(held[slot].number);
        if (anchored && index >= 0 && index % frame == 0) continue;
        if (anchor == kHeldPackets || followsWithinFrame(held[slot].number, held[anchor].number)) anchor = slot;
    }
    return anchor;
}

// Until a frame has come since the stream start, the collection follows the latest frame
// start off its grid that a packet confirms: what the camera sent before the start comes
// first, and must not keep it. What was held for the grid before goes.
void PacketCollector::followFrameStart(std::uint32_t number)
{
    const std::size_t anchor = confirmedFrameStart(number);
    if (anchor == kHeldPackets) return;
    base = held[anchor].number;
    startFrame();
    for (std::size_t slot = 0; slot < kHeldPackets; ++slot) {
        HeldPacket& packet = held[slot];
        if (!packet.used) continue;
        const std::int64_t index = indexOf(packet.number);
        if (index >= 0 && index < static_cast<std::int64_t>(packetsPerFrame) && fitsSlot(index, heldPayload(slot)))
            store(static_cast<std::size_t>(index), heldPayload(slot));
        release(packet);
    }
}

// The hold is full: the frame in progress lost a packet. The collection moves to the frame
// of the first held packet that another confirms (by whole frames, or to its opening
// pattern); without one, the held packets are strays. One beyond the next frame's first few
// in the numbers a numbering before this one reached may be of that numbering, which the
// camera sent before it numbered anew: the collection follows it only once the run ahead has
// gone on for longer than the camera is silent inside a frame (a burst of such packets ends
// sooner), and until then lets the held packets beyond the next frame's first few go. A single
// frame is the camera's first after the stream start (or, of a camera that streams by itself,
// the next): it never moves beyond the next frame, where only strays lie, whose frame the
// camera's silence would hand on. Where it moves, the grid it left is kept for a frame's time,
// for the camera's packets to bring it back.
void PacketCollector::followHeld(std::uint32_t now)
{
    std::size_t target = kHeldPackets;
    std::int64_t targetIndex = 0;
    for (std::size_t slot = 0; slot < kHeldPackets; ++slot) {
        const std::int64_t index = indexOf(held[slot].number);
        if (!held[slot].used || index <= 0 || !confirmed(held[slot])) continue;
        if (target == kHeldPackets || index < targetIndex) {
            target = slot;
            targetIndex = index;
        }
    }
    if (target == kHeldPackets) {
        releaseHeld();
        return;
    }
    const std::uint32_t number = held[target].number;
    const bool earlierRun = ofEarlierNumbering(number) && now - aheadBegan <= silenceMs;
    if (!withinReorderOfNextFrame(number) && (armedForOneFrame || earlierRun)) {
        releaseBeyondNextFrame();
        return;
    }
    const auto frame = static_cast<std::int64_t>(packetsPerFrame);
    const std::uint32_t to =
        opens(heldPayload(target)) ? number : base + static_cast<std::uint32_t>(targetIndex / frame * frame);
    if (to != base && !provisional) keepLeftGrid(to, now);
    base = to;
    startFrame();
    settleHeld(Move::Jump, held[target].arrival);
}

// Unless the collection follows a camera that numbered anew by itself, any number; else one
// within a frame and a reordering of where its new numbering went on to.
bool PacketCollector::nearRenumbered(std::uint32_t number) const
{
    const std::int64_t distance = static_cast<std::int32_t>(number - renumbered.to);
    return !renumbered.following || std::abs(distance) <= streamStep();
}

// A camera that numbered anew by itself goes on from the run behind that was followed, each
// packet within a frame and a reordering after the one before (a run of strays far from it, or what
// an earlier numbering sent, arriving late, leaves it where it is); once none has gone on from
// it for as long as the camera is silent inside a frame, it went where its numbers cannot tell.
void PacketCollector::followRenumbered(std::uint32_t number, std::uint32_t now)
{
    if (!renumbered.following) return;
    const std::int64_t step = static_cast<std::int32_t>(number - renumbered.to);
    if (step > 0 && step <= streamStep()) {
        renumbered.to = number;
        renumbered.at = now;
    } else if (now - renumbered.at > silenceMs) {
        renumbered.following = false;
    }
}

// The numbers from the camera's first one to as far as a numbering before the present one
// reached.
bool PacketCollector::ofEarlierNumbering(std::uint32_t number) const
{
    const std::int64_t distance = static_cast<std::int32_t>(number - origin);
    return distance >= 0 && distance <= earlierReach;
}

// How far the present numbering reached: the furthest packet that came within a frame and a
// reordering after the one before, or after the furthest so far (from the camera's first number
// on: a stray far ahead comes alone, and strays amid the stream do not break it), whether it
// filled a slot or not; and since when packets came with no silence between them as long as the
// camera's inside a frame.
void PacketCollector::noteArrival(std::uint32_t number, std::uint32_t now)
{
    const std::int64_t step = static_cast<std::int32_t>(number - lastArrival);
    const std::int64_t distance = static_cast<std::int32_t>(number - origin);
    const bool continuesLast = arrivedInNumbering && step > 0 && step <= streamStep();
    const bool continuesFurthest = distance > reachedInNumbering && distance - reachedInNumbering <= streamStep();
    if (continuesLast || continuesFurthest) reachedInNumbering = std::max(reachedInNumbering, distance);
    arrivedInNumbering = true;
    lastArrival = number;
    if (now - lastHeard >= silenceMs) heardSince = now;
    lastHeard = now;
}

// The numbering the collection followed ends (a stream start, or the camera numbering anew by
// itself): past the furthest packet of it that came, the camera may have sent two frames more.
void PacketCollector::noteNumberingEnds()
{
    arrivedInNumbering = false;
    earlierReach = std::max(earlierReach, presentReach());
    reachedInNumbering = -1;
}

std::int64_t PacketCollector::presentReach() const
{
    return reachedInNumbering < 0 ? -1 : reachedInNumbering + static_cast<std::int64_t>(2 * packetsPerFrame);
}

// Before a jump to `to`: where the camera's packets would go on had it not moved, kept until a
// frame is handed on (then the jump was the stream's; a packet of that grid after it is a late
// or stale one). A jump while a grid left is kept keeps that one. A stream not yet confirmed by
// a frame has none to keep.
void PacketCollector::keepLeftGrid(std::uint32_t to, std::uint32_t now)
{
    if (left.valid && now - left.at <= frameMs) return;
    const auto next = static_cast<std::uint32_t>(packets == 0 ? 0 : furthest + 1);
    left = {true, base, base + next, to, now};
}

// Within a frame's time of a jump, a packet behind the frame in progress that continues the
// grid it left (within a frame and a reordering of where its packets stopped, short of where the
// jump went) is the camera's: what the collection followed was not its stream. The camera's
// packets come back there right after the jump; one that goes on from a run of packets behind
// through the numbers the camera had sent there may be a burst of an older numbering.
bool PacketCollector::continuesLeftGrid(std::uint32_t number, std::uint32_t now) const
{
    if (!left.valid || now - left.at > frameMs || indexOf(number) >= 0) return false;
    const std::int64_t past = static_cast<std::int32_t>(number - left.next);
    const std::int64_t beforeJump = static_cast<std::int32_t>(left.jumpedTo - number);
    const std::int64_t afterRun = static_cast<std::int32_t>(number - recentRun.last);
    const bool goesOnFromRun = recentRun.packets >= kBehindRunPackets && afterRun > 0 && afterRun <= streamStep();
    return past >= 0 && past < streamStep() && beforeJump > 0 && !goesOnFromRun;
}

// The collection goes back to the frame of `number` on the grid it left, with that packet in
// it; nothing held stays. True when that completes the frame.
bool PacketCollector::returnToLeftGrid(std::uint32_t number, const std::uint8_t* payload)
{
    const auto frame = static_cast<std::int64_t>(packetsPerFrame);
    const std::int64_t leftIndex = static_cast<std::int32_t>(number - left.base);
    base = left.base + static_cast<std::uint32_t>(leftIndex / frame * frame);
    left.valid = false;
    startFrame();
    releaseHeld();
    placePending = false;
    const std::int64_t index = indexOf(number);
    if (fitsSlot(index, payload)) store(static_cast<std::size_t>(index), payload);
    behindRun = 0;
    return completed();
}

// A run of packets behind the frame in progress, none of the frame in progress among them and
// each beyond the furthest before by at most a frame and a reordering (as losses leave them; one
// that goes no further, a repeat, a copy sent again or a reordering, neither adds to it nor
// breaks it: a camera numbering anew sends ever further), that has gone on for longer than a
// frame's time is the camera numbering anew by itself (from its kBehindRunPackets-th packet on,
// nothing is held ahead): the collection moves back by whole frames to the frame of the last of
// them (a stream with an opening pattern is anchored anew). Late copies and what the camera sent
// before a stream start come in bursts, however long, that end within a frame's time, and what
// came before the new numbering's first packet moves nothing.
void PacketCollector::noteBehind(std::uint32_t number, const std::uint8_t* payload, std::uint32_t now)
{
    aheadRun = false;
    noteRecentRun(number, differsFromFrameBefore(number, payload));
    if (fresh) return;
    if (behindSincePlaced++ == 0) firstBehind = now;
    const std::int64_t distance = static_cast<std::int32_t>(number - lastBehind);
    if (behindRun > 0 && distance <= 0 && distance >= -streamStep()) return;
    if (behindRun == 0 || distance < -streamStep() || distance > streamStep()) {
        behindRun = 0;
        runBegan = now;
    }
    ++behindRun;
    lastBehind = number;
    if (behindRun < kBehindRunPackets) return;
    // The stream is not where the held packets would have it: they go, and none of them may
    // complete a frame of the numbering that follows.
    releaseHeld();
    placePending = false;
    if (now - runBegan <= frameMs) return;
    behindRun = 0;
    recentRun = {};
    noteNumberingEnds();
    reachedInNumbering = static_cast<std::int32_t>(number - origin);
    left.valid = false;
    startFrame();
    if (!pattern.empty()) {
        anchored = false;
        renumbered = {true, number, now};
        return;
    }
    const auto frame = static_cast<std::int64_t>(packetsPerFrame);
    const std::int64_t index = indexOf(number);
    base += static_cast<std::uint32_t>((index - (frame - 1)) / frame * frame);
}

// Held packets of the frame in progress go to their slots in the order they came, each where
// the frame takes it (one that came beyond a reordering of those before it, such as the late
// end of a frame before a stream start, stays out). Of those beyond it, a move by one
// frame keeps the ones that lay within reach of a reordering when they came, a jump the
// ones with a held neighbour: a stray is never kept to fill a slot later. A jump keeps and
// places nothing that arrived before the packet jumped to by more than a reordering brings
// (what a camera sent before a stream start, held while the new numbering had not come).
void PacketCollector::settleHeld(Move move, std::uint64_t since)
{
    const auto frame = static_cast<std::int64_t>(packetsPerFrame);
    std::array<bool, kHeldPackets> keep{};
    std::array<std::size_t, kHeldPackets> byArrival{};
    for (std::size_t slot = 0; slot < kHeldPackets; ++slot) {
        keep[slot] = move == Move::Jump ? accompanied(held[slot])
                                        : indexOf(held[slot].number) < static_cast<std::int64_t>(kOpeningPackets);
        byArrival[slot] = slot;
    }
    std::sort(byArrival.begin(), byArrival.end(),
              [this](std::size_t a, std::size_t b) { return held[a].arrival < held[b].arrival; });
    for (const std::size_t slot : byArrival) {
        HeldPacket& packet = held[slot];
        if (!packet.used) continue;
        const std::int64_t index = indexOf(packet.number);
        if (move == Move::Jump && packet.arrival + kJumpArrivalWindow < since) {
            release(packet);
        } else if (index >= 0 && index < frame) {
            const auto at = static_cast<std::size_t>(index);
            if (fitsSlot(index, heldPayload(slot)) && takes(at)) store(at, heldPayload(slot));
            release(packet);
        } else if (index < 0 || !keep[slot]) {
            release(packet);
        }
    }
}

void PacketCollector::releaseHeld()
{
    for (HeldPacket& packet : held) release(packet);
}

void PacketCollector::release(HeldPacket& packet)
{
    if (!packet.used) return;
    packet.used = false;
    --heldCount;
}

}  // namespace qcam
