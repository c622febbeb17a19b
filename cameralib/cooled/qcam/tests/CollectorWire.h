#pragma once

// A camera's stream of numbered packets, through a wire with ordinary faults, into the
// collection the GigE readers run (GigEStream over a PacketCollector), on a clock of the
// model's own; and the oracles: every frame handed on holds, in each slot, that slot's packet
// of one camera frame; camera frames are handed on in their order, each once; and after each
// fault frames come again within a second of the model's time.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qCam/CooledProtocol.h>

#include "GigEStream.h"

namespace qcam::testing {

enum class Road { First, Second };
// A camera armed once for a live stream, once for each frame (as 0x60800 is, first road), or
// for a single frame.
enum class Arming { Live, PerFrame, Single };
// A capture begins knowing how far the camera's numbering reached in the capture before, as the
// library keeps it with the camera, or knowing none of it.
enum class Numbering { Kept, Unknown };

// The model's times. A packet takes 0.1 ms on the wire and the camera exposes 20 ms before each
// frame, unless told (a camera promises no pause between frames: it exposes as briefly as it is
// set to); the reader reckons a frame at the exposure and 500 ms of readout; a stop of a camera
// that may still stream pauses 100 ms.
namespace model {
inline constexpr std::uint64_t kPacketUs = 100;
inline constexpr std::uint64_t kExposureUs = 20'000;
// A packet's time at a gigabit a second.
inline constexpr std::uint64_t kGigabitPacketUs = 33;
inline constexpr std::uint32_t kReadoutMs = 500;
// The reader's times for a camera exposing `exposureUs`.
constexpr StreamWatch::Timing timing(std::uint64_t exposureUs)
{
    const auto frame = static_cast<std::uint32_t>(exposureUs / 1000) + kReadoutMs;
    return {100, frame + 100, 3 * frame, frame};
}
inline constexpr std::uint64_t kStopPauseUs = 100'000;
// Frames come again within this long of a fault.
inline constexpr std::uint64_t kRecoveryUs = 1'000'000;
// A packet the wire holds back arrives at the latest this long after it was sent.
inline constexpr std::uint64_t kLongestReorderUs = 1000;
// A sender that delivers what a wire held may pause amid it (another program ran) this long.
inline constexpr std::uint64_t kSenderPauseUs = 8'000;
}  // namespace model

// How fast the camera sends: the time a packet takes on the wire, and its exposure before each
// frame.
struct CameraPace {
    std::uint64_t packetUs = model::kPacketUs;
    std::uint64_t exposureUs = model::kExposureUs;
};

// One packet on the wire: packet `index` of camera frame `frame` (counted from the first
// frame the camera began), or a stray of no frame.
struct WirePacket {
    static constexpr std::uint32_t kStray = 0xFFFFFFFF;
    std::uint32_t number = 0;
    std::uint32_t frame = 0;
    std::uint32_t index = 0;
    bool opens = false;  // a stray that carries the opening pattern
    std::uint32_t numbering = 0;  // the camera's stream starts and renumberings before it
};

// The camera: after each stream start it numbers its packets from its first number and,
// once armed, exposes and sends frame after frame (live, and a single frame of the second road,
// which arms its camera live) or one frame (armed per frame, and a single frame of the first
// road).
class ModelCamera {
public:
    ModelCamera(Road road, Arming arming, std::uint32_t packetsPerFrame, std::uint32_t firstNumber, CameraPace pace)
        : road(road), arming(arming), packetsPerFrame(packetsPerFrame), firstNumber(firstNumber), pace(pace)
    {
    }

    // A capture begins: the camera is armed as it asks, from its next stream start on.
    void armFor(Arming asked) { arming = asked; }
    // The camera stops streaming by itself, as the host's stop does.
    void loseStream() { stop(); }
    // The camera restarts by itself: it stops streaming and keeps no frame to send again.
    void restartAlone()
    {
        stop();
        frameSinceStart = false;
    }
    // The host stops the stream: a frame begun stays unfinished.
    void stop()
    {
        if (armed) {
            stoppedLong = cursor.number - firstNumber >= 2 * (packetsPerFrame + PacketCollector::kOpeningPackets);
            stopped = cursor;
        }
        armed = false;
        cursor.index = 0;
    }
    // The host's reset-stream request and arm.
    void start(std::uint64_t now)
    {
        ++numberingsSoFar;
        ++startsSoFar;
        stop();
        oldPackets = 0;
        if (pastStart > 0 && stoppedLong && armsToLose == 0) {
            oldStream = stopped;
            oldPackets = pastStart;
            faultAt = now;
        }
        pastStart = 0;
        stoppedLong = false;
        cursor = {firstNumber, 0, 0};
        frameSinceStart = false;
        readyAt = now + pace.exposureUs;
        silentSinceStart = true;
        armed = armsToLose == 0;
        if (!armed) {
            --armsToLose;
            faultAt = now;
        }
    }
    bool sending(std::uint64_t now) const { return oldPackets > 0 || (armed && now >= readyAt); }
    WirePacket send(std::uint64_t now)
    {
        silentSinceStart = false;
        if (oldPackets > 0) {
            --oldPackets;
            WirePacket packet = next(oldStream);
            packet.numbering = numberingsSoFar - 1;
            return packet;
        }
        if (cursor.index == 0 && renumberPending) {
            renumberPending = false;
            cursor.number = firstNumber;
            faultAt = now;
            ++numberingsSoFar;
        }
        if (cursor.index == 0) {
            lastFrame = {cursor.number, 0, nextFrame};
            frameSinceStart = true;
        }
        WirePacket packet = next(cursor);
        packet.numbering = numberingsSoFar;
        if (cursor.index == 0) {
            readyAt = now + pace.packetUs + pace.exposureUs;
            if (sendsOneFrame()) armed = false;
        }
        return packet;
    }
    // The camera is silent until `until`.
    void holdOff(std::uint64_t until) { readyAt = std::max(readyAt, until); }
    // Asked again for a packet of the frame it began last since its last start, it sends it
    // again; false when there is none.
    bool resend(std::uint32_t index, WirePacket& packet) const
    {
        if (!frameSinceStart || index >= packetsPerFrame) return false;
        packet = {lastFrame.number + index, lastFrame.frame, index, false, numberingsSoFar};
        return true;
    }

    void loseArm() { ++armsToLose; }
    void renumberAtNextFrame() { renumberPending = true; }
    // At its next stream start the camera first sends this many packets of the stream before
    // it, past the start (a stream whose numbers had not passed its first two frames and two
    // holds ends at once: nothing tells packets so near the new stream's numbers apart; so
    // does one whose
    // arm is lost at that start: the second road, which cannot tell those packets from the new
    // stream's, would wait three frame times for a frame).
    void keepSendingPastStart(std::uint32_t packets) { pastStart = packets; }

    bool beginsFrame() const { return oldPackets == 0 && cursor.index == 0; }
    // Its next packet is one of the stream before the last start.
    bool sendsPastStart() const { return oldPackets > 0; }
    // Stream starts and renumberings so far: the numbers begin anew with each.
    std::uint32_t numberings() const { return numberingsSoFar; }
    std::uint32_t starts() const { return startsSoFar; }
    // It was started and has sent nothing since.
    bool silentSinceStarted() const { return silentSinceStart; }
    std::uint32_t framesBegun() const { return nextFrame; }
    std::uint32_t nextNumber() const { return cursor.number; }
    // The number is one of the camera's first, a frame and a reordering from its first number.
    bool ofFirstNumbers(std::uint32_t number) const
    {
        return number - firstNumber <= packetsPerFrame + PacketCollector::kReorderReach;
    }
    const CameraPace& paced() const { return pace; }
    // When the camera last lost an arm, renumbered by itself or sent past a start.
    std::uint64_t lastFault() const { return faultAt; }

private:
    struct Cursor {
        std::uint32_t number = 0;
        std::uint32_t index = 0;
        std::uint32_t frame = 0;
    };
    bool sendsOneFrame() const
    {
        return arming == Arming::PerFrame || (arming == Arming::Single && road == Road::First);
    }
    WirePacket next(Cursor& from)
    {
        if (from.index == 0) from.frame = nextFrame++;
        const WirePacket packet{from.number++, from.frame, from.index, false, 0};
        if (++from.index == packetsPerFrame) from.index = 0;
        return packet;
    }

    const Road road;
    Arming arming;
    const std::uint32_t packetsPerFrame;
    const std::uint32_t firstNumber;
    const CameraPace pace;
    Cursor cursor{};
    Cursor lastFrame{};  // the start of the frame begun last
    bool frameSinceStart = false;
    std::uint32_t nextFrame = 0;
    bool armed = false;
    std::uint64_t readyAt = 0;
    int armsToLose = 0;
    bool renumberPending = false;
    std::uint32_t pastStart = 0;
    bool stoppedLong = false;  // the numbers of the stream stopped last had passed two frames and holds
    Cursor stopped{};
    Cursor oldStream{};
    std::uint32_t oldPackets = 0;
    std::uint64_t faultAt = 0;
    std::uint32_t numberingsSoFar = 0;
    std::uint32_t startsSoFar = 0;
    bool silentSinceStart = false;
};

// The reader: the transport's ring between the wire and the collection (it holds 1023 packets,
// and drops what comes while it is full), drained one packet at a time as the reader takes them;
// the processor takes each frame handed on at once and checks it against the camera's. Each
// capture has a reader of its own, as the library's, which stops the camera's stream when it
// ends.
class ReaderDrive final : public StreamPort {
public:
    static constexpr std::size_t kPacket = protocol::gige::kPacketData;
    static constexpr std::size_t kRingPackets = 1023;
    // Where a payload names its frame and index (big-endian), and, on the second road, where
    // the closing pattern lies before the end of the raw frame.
    static constexpr std::size_t kFrameAt = 8, kIndexAt = 12, kClosingFromEnd = 8;

    ReaderDrive(Road road, Arming arming, std::uint32_t packetsPerFrame, std::uint32_t firstNumber,
                std::uint64_t& clock, ModelCamera& camera)
        : road(road), arming(arming), packetsPerFrame(packetsPerFrame), firstNumber(firstNumber), clock(clock),
          camera(camera), raw(packetsPerFrame * kPacket)
    {
        openStream();
    }

    void enqueue(const WirePacket& packet)
    {
        if (ring.size() < kRingPackets) ring.push_back(packet);
    }
    // The camera answers `ms` late: at each stream start of the second road, whose last request
    // is awaited once the camera is armed live, the reader waits that long for the answer,
    // taking no packet, while the camera streams into the ring (through no fault of the wire).
    void answerLate(std::uint32_t ms) { lateAnswerUs = ms * 1000ull; }
    // The capture ends: its reader stops the camera and goes, leaving how far the camera's
    // numbering reached.
    void endCapture()
    {
        camera.stop();
        ring.clear();
        numbering = stream->numbering();
        stream.reset();
        readerEnded = true;
    }
    // Another capture begins, with a reader of its own, armed as asked; it starts the stream.
    void beginCapture(Arming asked, Numbering known)
    {
        arming = asked;
        camera.armFor(asked);
        readerEnded = false;
        openStream();
        if (known == Numbering::Kept) stream->continueNumbering(numbering);
        drain();
    }
    Arming capturesArmed() const { return arming; }
    // The reader's passes until it waits for the wire, or ends.
    void drain()
    {
        for (int pass = 0; pass < 100000 && !readerEnded; ++pass) {
            const GigEStream::Pass result = stream->pass();
            if (result == GigEStream::Pass::Idle) return;
            if (result == GigEStream::Pass::SingleFrameGivenUp || result == GigEStream::Pass::SingleFrameHandedOn) {
                readerEnded = true;
                camera.stop();
            }
        }
    }
    // A single frame's reader has ended (with the frame, or without it).
    bool ended() const { return readerEnded; }
    // A setting changes, as the readers send one: the camera is stopped and what it sent
    // dropped, then the stream starts.
    void settingChanged()
    {
        stopStream();
        dropPackets();
        stream->requestStart();
        drain();
    }

    // The camera frames handed on, in order, and those of them handed on without some of their
    // packets (single frames).
    const std::vector<std::uint32_t>& delivered() const { return frames; }
    const std::vector<std::uint32_t>& deliveredLacking() const { return framesLacking; }
    // The first packet of the last frame handed on (a packet of no frame before one was).
    const WirePacket& lastFrameStart() const { return handedOnStart; }
    std::uint64_t lastFrameAt() const { return frameAt; }
    // When the reader last went on after waiting for a late answer.
    std::uint64_t lastLateAnswerAt() const { return answeredAt; }
    // Frames handed on that are not one camera frame, or not after the one before, and what
    // was wrong with the first.
    int wrongFrames() const { return wrong; }
    const std::string& firstWrong() const { return wrongText; }
    const std::vector<std::string>& logLines() const { return lines; }
    // The packets the camera was asked again for, each a request of its own.
    std::uint32_t packetsAskedAgain() const { return askedAgain; }

    // StreamPort
    std::uint32_t now() override { return static_cast<std::uint32_t>(clock / 1000); }
    bool takePacket(std::uint32_t* number, std::uint8_t* payload, std::uint32_t* arrivedMs) override
    {
        *arrivedMs = now();
        if (ring.empty()) return false;
        const WirePacket packet = ring.front();
        ring.pop_front();
        if (packet.index == 0 && packet.frame != WirePacket::kStray) {
            frameStarts.push_back(packet);
            if (frameStarts.size() > kFrameStartsKept) frameStarts.pop_front();
        }
        *number = packet.number;
        write(packet, payload);
        return true;
    }
    void dropPackets() override { ring.clear(); }
    void stopStream() override
    {
        camera.stop();
        clock += model::kStopPauseUs;
    }
    void startStream() override
    {
        camera.start(clock);
        if (road == Road::First || lateAnswerUs == 0) return;
        for (const std::uint64_t answered = clock + lateAnswerUs; clock < answered; clock += camera.paced().packetUs)
            if (camera.sending(clock)) enqueue(camera.send(clock));
        answeredAt = clock;
    }
    void handOn() override { check(); }
    void frameLacks(std::uint32_t packets) override { lacks = packets > 0; }
    SettingsRound sendEverySetting(bool) override { return {}; }
    // The camera sends the packets again as ordinary data packets.
    void askAgain(const std::vector<std::uint32_t>& indexes) override
    {
        askedAgain += static_cast<std::uint32_t>(indexes.size());
        WirePacket packet;
        for (std::uint32_t index : indexes)
            if (camera.resend(index, packet)) ring.push_back(packet);
    }
    std::uint32_t machineLosses() override { return 0; }
    void log(const std::string& line) override { lines.push_back(line); }
    StreamWatch::Timing timing() override { return model::timing(camera.paced().exposureUs); }
    std::uint32_t firstPacketNumber() override { return firstNumber; }

private:
    void openStream()
    {
        stream.emplace(*this, road == Road::First ? GigEStream::Road::First : GigEStream::Road::Second, raw.data(),
                       raw.size(), arming != Arming::Single, arming == Arming::PerFrame);
        if (road == Road::Second)
            stream->openWithPattern(protocol::kMarkerGigE, sizeof protocol::kMarkerGigE, raw.size() - kClosingFromEnd);
    }
    void write(const WirePacket& packet, std::uint8_t* payload) const
    {
        std::memset(payload, 0, kPacket);
        put32(payload + kFrameAt, packet.frame);
        put32(payload + kIndexAt, packet.index);
        const bool stray = packet.frame == WirePacket::kStray;
        if (road == Road::Second && (stray ? packet.opens : packet.index == 0)) mark(payload);
        if (road == Road::Second && !stray && packet.index == packetsPerFrame - 1)
            mark(payload + kPacket - kClosingFromEnd);
    }
    static void put32(std::uint8_t* at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
    static void mark(std::uint8_t* at) { std::memcpy(at, protocol::kMarkerGigE, sizeof protocol::kMarkerGigE); }
    std::uint32_t get32(std::size_t at) const
    {
        return std::uint32_t{raw[at]} << 24 | std::uint32_t{raw[at + 1]} << 16 | std::uint32_t{raw[at + 2]} << 8 |
               raw[at + 3];
    }
    // A slot the collector blanked (a packet the frame lacked), or packet 0 of frame 0 on the
    // first road, which is as blank.
    bool blank(std::uint32_t slot) const
    {
        const auto from = raw.begin() + static_cast<std::ptrdiff_t>(slot * kPacket);
        return std::all_of(from, from + kPacket, [](std::uint8_t byte) { return byte == 0; });
    }
    // A frame handed on without some of its packets holds, in each other slot, that slot's
    // packet of one camera frame.
    void check()
    {
        frameAt = clock;
        const bool lacking = std::exchange(lacks, false);
        std::uint32_t first = 0;
        while (lacking && first + 1 < packetsPerFrame && blank(first)) ++first;
        const std::uint32_t frame = get32(first * kPacket + kFrameAt);
        for (std::uint32_t slot = 0; slot < packetsPerFrame; ++slot) {
            if (lacking && blank(slot)) continue;
            const std::uint32_t holds = get32(slot * kPacket + kFrameAt), index = get32(slot * kPacket + kIndexAt);
            if (holds == frame && index == slot && frame != WirePacket::kStray) continue;
            std::string what = "one whose slot " + std::to_string(slot) + " holds packet " + std::to_string(index) +
                               " of frame " + std::to_string(holds);
            if (slot != first) what += " and slot " + std::to_string(first) + " one of frame " + std::to_string(frame);
            wrongFrame(what);
            return;
        }
        if (!frames.empty() && frame <= frames.back()) {
            wrongFrame("camera frame " + std::to_string(frame) + " again or out of order");
            return;
        }
        frames.push_back(frame);
        if (lacking) framesLacking.push_back(frame);
        for (const WirePacket& start : frameStarts)
            if (start.frame == frame) handedOnStart = start;
    }
    void wrongFrame(const std::string& what)
    {
        if (wrong++ == 0) wrongText = "after " + std::to_string(frames.size()) + " frames, " + what;
    }

    const Road road;
    Arming arming;
    const std::uint32_t packetsPerFrame;
    const std::uint32_t firstNumber;
    std::uint64_t& clock;
    ModelCamera& camera;
    std::deque<WirePacket> ring;
    std::vector<std::uint8_t> raw;
    std::optional<GigEStream> stream;
    PacketNumbering numbering;  // as the capture before left it
    std::vector<std::uint32_t> frames;
    std::vector<std::uint32_t> framesLacking;
    bool lacks = false;  // the frame about to be handed on lacks packets
    // The first packets of the last frames taken, and that of the last frame handed on.
    static constexpr std::size_t kFrameStartsKept = 16;
    std::deque<WirePacket> frameStarts;
    WirePacket handedOnStart{0, WirePacket::kStray, 0, false, 0};
    std::uint64_t frameAt = 0;
    int wrong = 0;
    std::string wrongText;
    std::vector<std::string> lines;
    bool readerEnded = false;
    std::uint64_t lateAnswerUs = 0;
    std::uint64_t answeredAt = 0;
    std::uint32_t askedAgain = 0;
};

// What the wire does to each packet of the camera on its way to the reader. A stream start
// drops what is on its way (the reader drops the transport's packets and those still in the
// kernel's buffer): no late copy or held-back packet of the stream before crosses it. Nor
// does one cross a renumbering: nothing would tell it from the packet that takes its number.
// Only a stale burst does, long after, when the numbers it carries lie far behind the stream
// or far ahead of it, and a late tail, which arrives after a later start before the camera's
// first packet. Bursts, runs and tails take the wire for a packet's time each; the camera's
// packets wait behind them.
class FaultyWire {
public:
    // Packets a late copy can come from.
    static constexpr std::uint32_t kHistory = 1024;
    // Old packets that come in one burst, in order.
    static constexpr std::uint32_t kBurst = 200;
    // Strays lie this far apart and ahead of the stream, so that no two confirm each other.
    static constexpr std::uint32_t kStrayDistance = 1u << 24;
    static constexpr std::uint32_t kMostStrays = 64;
    // The longest the wire waits for a camera that sends nothing.
    static constexpr std::uint64_t kLongestWaitUs = 5'000'000;

    // The reader starts the stream at once; the camera does not take its first `armsLost` arms,
    // and sends at the pace given.
    FaultyWire(Road road, std::uint32_t packetsPerFrame, std::uint32_t firstNumber = 0,
               Arming arming = Arming::Live, int armsLost = 0, CameraPace pace = {})
        : packetsPerFrame(packetsPerFrame), camera(road, arming, packetsPerFrame, firstNumber, pace),
          reader(road, arming, packetsPerFrame, firstNumber, clock, camera)
    {
        for (int arm = 0; arm < armsLost; ++arm) camera.loseArm();
        reader.drain();
    }

    // The camera's next packet arrives.
    void pass()
    {
        if (!awaitCamera()) return;
        const bool pastStart = camera.sendsPastStart();
        const WirePacket packet = camera.send(clock);
        forgetBeforeStart();
        if (!pastStart && withholds(packet)) {
            tail.packets.push_back(packet);
        } else {
            // Late copies come from the stream since the start alone.
            if (!pastStart) history.push_back(packet);
            if (history.size() > kHistory) history.pop_front();
            deliver(packet);
        }
        clock += camera.paced().packetUs;
        if (!pastStart && packet.index == 0) deliverLateTail(true, packet.number);
    }
    void passPackets(std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i) pass();
    }
    // Every packet up to the start of camera frame `end`.
    void passTo(std::uint32_t end)
    {
        while (camera.framesBegun() < end || (camera.framesBegun() == end && !camera.beginsFrame())) {
            if (!awaitCamera()) return;
            pass();
        }
    }
    void lose()
    {
        if (!awaitCamera()) return;
        camera.send(clock);
        clock += camera.paced().packetUs;
        fault();
    }
    // Every packet of the camera's next frame is lost.
    void loseFrame()
    {
        while (!camera.beginsFrame() && awaitCamera()) pass();
        for (std::uint32_t i = 0; i < packetsPerFrame; ++i) lose();
    }
    void passTwice()
    {
        if (!awaitCamera()) return;
        const WirePacket packet = camera.send(clock);
        reader.enqueue(packet);
        deliver(packet);
        clock += camera.paced().packetUs;
        fault();
    }
    // It arrives after `overtakers` later packets (or after a millisecond).
    void holdBack(int overtakers)
    {
        if (!awaitCamera()) return;
        heldBack.push_back({camera.send(clock), overtakers, clock + model::kLongestReorderUs});
        clock += camera.paced().packetUs;
        fault();
    }
    // A copy of the camera packet sent `age` packets before the next one arrives.
    void repeatLate(std::uint32_t age)
    {
        forgetBeforeStart();
        if (age >= 1 && age <= history.size()) deliver(history[history.size() - age]);
        fault();
    }
    // Copies of up to kBurst camera packets arrive at once, in order, from the one sent `age`
    // packets before the next on, none of them sent within the last two frames.
    void lateBurst(std::uint32_t age)
    {
        forgetBeforeStart();
        age = std::min<std::uint32_t>(age, static_cast<std::uint32_t>(history.size()));
        std::vector<WirePacket> copies;
        for (std::uint32_t i = 0; i < kBurst && age - i > 2 * packetsPerFrame; ++i)
            copies.push_back(history[history.size() - (age - i)]);
        // A packet delivered may start the stream anew, which clears the history.
        for (const WirePacket& packet : copies) deliver(packet);
        fault();
    }
    // The last kBurst packets the camera sent before its numbering began anew arrive at once,
    // in order (the wire held them that long), where they lie behind a frame of the numbering
    // now that was handed on; nothing where they do not (until a frame of the new numbering
    // has come, nothing tells its first frame's numbers from the same numbers before).
    void staleBurst()
    {
        forgetBeforeStart();
        const WirePacket& handedOn = reader.lastFrameStart();
        if (previousNumbering.empty() || handedOn.numbering != camera.numberings()) return;
        const std::uint32_t end = handedOn.number + packetsPerFrame;
        const auto lead = static_cast<std::int32_t>(end - previousNumbering.back().number);
        const auto span = static_cast<std::int32_t>(end - previousNumbering.front().number);
        if (lead <= 0 || span < lead) return;
        // A packet delivered may start the stream anew, which keeps the numbering's packets aside.
        const std::vector<WirePacket> stale = std::move(previousNumbering);
        previousNumbering.clear();
        for (const WirePacket& packet : stale) deliver(packet);
        fault();
    }
    // The last `count` packets (up to kBurst) the camera sent before its numbering began anew
    // arrive in order, each alone or each before one of the camera's (`amidStream`), where the
    // first of them lies ahead of the camera's next packet by more than a frame and a hold and
    // the camera's packets that come amid them, once a frame of the numbering now was handed on;
    // nothing where they do not (a packet of the next frame's first few overtakes the frame in
    // progress for all the collector can tell, and one of the frame in progress is its own). In
    // one burst, only where the capture knows how far the numbering before reached: a burst that
    // holds a frame's packets in a row, where the collector does not know that an earlier
    // numbering sent them (a capture since began knowing none of the numberings before it), is
    // the camera's stream after a loss for all it can tell. Returns how many came.
    std::uint32_t staleAhead(std::uint32_t count, bool amidStream = false)
    {
        forgetBeforeStart();
        count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(previousNumbering.size()));
        if (count == 0 || reader.lastFrameStart().numbering != camera.numberings()) return 0;
        const std::vector<WirePacket> stale(previousNumbering.end() - count, previousNumbering.end());
        const auto lead = static_cast<std::int32_t>(stale.front().number - camera.nextNumber());
        const auto nextFrame = static_cast<std::int32_t>(packetsPerFrame + PacketCollector::kOpeningPackets);
        const bool placed = lead > nextFrame + static_cast<std::int32_t>(amidStream ? count : 0);
        if (!placed || !(amidStream || stale.front().numbering >= firstKnownNumbering)) return 0;
        previousNumbering.resize(previousNumbering.size() - count);
        for (const WirePacket& packet : stale) {
            deliverAlone(packet);
            if (amidStream) pass();
        }
        fault();
        return count;
    }
    // The last `count` packets of the numbering before, where at least a run's packets of them
    // lie behind the frame after the last one handed on, and they go on into it, or beyond,
    // each within a frame and a reordering of the one before, and meet packets of the camera's
    // that came under the same numbers: of the frame after the last one handed on, or of that
    // frame itself. (A run that meets none, lying where the frame in progress holds nothing and
    // only ahead of the frame handed on, is the camera's next frame for all the collector can
    // tell; so is one where a packet in the camera's first numbers came since the frame handed on,
    // or among them, as a camera numbering anew by itself sends.) Only frames longer than the
    // hold (as every camera's are): a run of frames of a few packets each is a run of whole frames
    // to the collector. With `senderPauses`, the sender pauses before the frame in progress's
    // packet kSenderPauseSlot. Returns how many came.
    static constexpr std::uint32_t kSenderPauseSlot = 10;
    std::uint32_t staleIntoFrameInProgress(std::uint32_t count, bool senderPauses = false)
    {
        if (packetsPerFrame <= PacketCollector::kHeldPackets) return 0;
        forgetBeforeStart();
        count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(previousNumbering.size()));
        if (count == 0 || reader.lastFrameStart().numbering != camera.numberings()) return 0;
        const std::vector<WirePacket> stale(previousNumbering.end() - count, previousNumbering.end());
        const std::uint32_t frameStart = reader.lastFrameStart().number + packetsPerFrame;
        const auto step = static_cast<std::int32_t>(packetsPerFrame + PacketCollector::kReorderReach);
        std::uint32_t behind = 0;
        for (std::size_t i = 0; i < stale.size(); ++i) {
            const auto gap = i == 0 ? 1 : static_cast<std::int32_t>(stale[i].number - stale[i - 1].number);
            if (gap <= 0 || gap > step) return 0;
            if (static_cast<std::int32_t>(stale[i].number - frameStart) < 0) ++behind;
        }
        const bool meets = std::any_of(stale.begin(), stale.end(), [&](const WirePacket& old) {
            const auto at = static_cast<std::int32_t>(old.number - frameStart);
            const auto framesAt = static_cast<std::int32_t>(packetsPerFrame);
            return at >= -framesAt && at < framesAt && cameraSentAndCame(old.number);
        });
        const bool fromFirstNumbers =
            firstNumbersAt == reader.delivered().size() ||
            std::any_of(stale.begin(), stale.end(), [&](const WirePacket& old) { return camera.ofFirstNumbers(old.number); });
        if (behind < PacketCollector::kBehindRunPackets || !meets || fromFirstNumbers) return 0;
        previousNumbering.resize(previousNumbering.size() - count);
        for (const WirePacket& packet : stale) {
            if (senderPauses && packet.number == frameStart + kSenderPauseSlot) clock += model::kSenderPauseUs;
            deliverAlone(packet);
        }
        fault();
        return count;
    }
    // A run of packets of no frame numbered in a row far ahead of the stream (a forged or
    // corrupt run), fewer than a frame's (a whole frame of them would be, for all the collector
    // can tell, the camera's frame after a loss), each alone or each before one of the camera's.
    // Returns how many came.
    std::uint32_t strayRunAhead(std::uint32_t count, bool amidStream = false)
    {
        if (strays == kMostStrays) return 0;
        const std::uint32_t first = camera.nextNumber() + ++strays * kStrayDistance;
        std::uint32_t sent = 0;
        for (; sent + 1 < packetsPerFrame && sent < count; ++sent) {
            deliverAlone({first + sent, WirePacket::kStray, 0, false, 0});
            if (amidStream) pass();
        }
        fault();
        return sent;
    }
    // The wire holds back the end of the camera's next frame from its packet `count` before the
    // last on (never its first kOpeningPackets: a frame's first few packets open the first frame
    // after a start, and nothing tells them from its own): they arrive after a later stream
    // start, at least `ms` after the first of them was sent, before the camera's first packet
    // after it (while it exposes), or (`amidFrame`) right after the first packet of the frame
    // that takes their numbers after it, where they lie beyond a reordering of it (from its
    // packet kReorderReach + 1 on). One that came further into that frame could continue it where
    // its own packets stop, if the wire lost the rest of them, and nothing would tell them apart.
    void lateTail(std::uint32_t count, std::uint32_t ms, bool amidFrame = false)
    {
        if (tail.pending) return;
        tail = {};
        tail.pending = true;
        tail.amidFrame = amidFrame;
        tail.frame = camera.framesBegun();
        const auto first = static_cast<std::uint32_t>(
            std::max(PacketCollector::kOpeningPackets, amidFrame ? PacketCollector::kReorderReach + 1 : 0));
        tail.from = std::max(first, packetsPerFrame - std::min(count, packetsPerFrame));
        tail.delayUs = ms * 1000ull;
    }
    // Packets of no frame, numbered far ahead of the stream and apart (a few in all, so that
    // none comes round to the stream's numbers).
    void straysAhead(std::uint32_t count, bool opens = false)
    {
        for (std::uint32_t i = 0; i < count && strays < kMostStrays; ++i) {
            ++strays;
            deliver({camera.nextNumber() + strays * kStrayDistance, WirePacket::kStray, 0, opens, 0});
        }
        fault();
    }
    // The camera falls silent for `ms`.
    void pause(std::uint32_t ms)
    {
        camera.holdOff(clock + ms * 1000ull);
        awaitCamera();
        fault();
    }
    // A setting changes: the reader stops the camera and starts the stream anew.
    void settingChanged()
    {
        reader.settingChanged();
        forgetBeforeStart();
        fault();
    }
    void loseArm() { camera.loseArm(); }
    // From now on the camera answers `ms` late: at each stream start of the second road the
    // reader waits for it while the camera streams.
    void answerLate(std::uint32_t ms) { reader.answerLate(ms); }
    // The client stops the capture, or a single frame's capture has ended by itself, and
    // begins another, armed as asked (or as the one before).
    void stopAndBegin(Arming arming, Numbering known = Numbering::Kept)
    {
        reader.endCapture();
        reader.beginCapture(arming, known);
        forgetBeforeStart();
        if (known == Numbering::Unknown) firstKnownNumbering = camera.numberings();
        fault();
    }
    void stopAndBegin() { stopAndBegin(reader.capturesArmed()); }
    // At its next frame start the camera numbers from its first number again.
    void renumber() { camera.renumberAtNextFrame(); }
    // So, right after a frame whose last packet the wire lost, once the frame before it has been
    // handed on; the wire loses nothing more until a frame is handed on again, or for longer
    // than a frame's time. The first renumbered packet to reach the incomplete frame's numbers
    // meets the packet that frame holds in its slot, which tells the two frames apart (had the
    // wire lost it, the renumbered packets could fill only the incomplete frame's empty slots,
    // and nothing would tell them from that frame's).
    void renumberAfterIncompleteFrame()
    {
        // A camera that lost its arm sends nothing to make the frame incomplete with.
        if (!toFrameAfterOneHandedOn() || !awaitCamera()) return;
        passPackets(packetsPerFrame - 1);
        lose();
        camera.renumberAtNextFrame();
        const std::size_t handedOn = reader.delivered().size();
        const std::uint64_t until = clock + 2 * 1000ull * model::timing(camera.paced().exposureUs).frameMs;
        while (reader.delivered().size() == handedOn && clock < until && awaitCamera()) pass();
    }
    // The camera stops its stream by itself at the end of the frame it sends now, while
    // another station's packets, numbered far ahead of the stream and filling no slot, keep
    // coming, one a millisecond for `ms`.
    void cameraStopsAmidStrays(std::uint32_t ms)
    {
        while (!camera.beginsFrame() && awaitCamera()) pass();
        camera.loseStream();
        fault();
        const std::uint64_t end = clock + ms * 1000ull;
        for (std::uint32_t stray = 0; clock < end; ++stray) {
            deliver({camera.nextNumber() + (1 + stray % 4) * kStrayDistance, WirePacket::kStray, 0, false, 0});
            const std::uint64_t next = clock + 1000;
            while (clock < next && camera.sending(clock)) pass();
            clock = std::max(clock, next);
            drainAndWatch();
        }
    }
    // The camera restarts by itself: it stops streaming and keeps nothing to send again.
    void cameraRestarts()
    {
        camera.restartAlone();
        fault();
    }
    // So, once the frame before has been handed on: a camera that renumbers right after a frame
    // the wire left incomplete can fill that frame's empty slots with its packets, and only a
    // slot that already holds one tells them from that frame's.
    void renumberAfterWholeFrame()
    {
        if (toFrameAfterOneHandedOn()) camera.renumberAtNextFrame();
    }
    // The camera goes on with `packets` packets of its stream past the next start.
    void keepSendingPastStart(std::uint32_t packets) { camera.keepSendingPastStart(packets); }

    std::uint32_t framesBegun() const { return camera.framesBegun(); }
    // Packets of late tails that arrived so far.
    std::uint32_t lateTailsArrived() const { return lateTailPackets; }
    const ReaderDrive& drive() const { return reader; }
    std::uint64_t now() const { return clock; }
    // The longest the model waited for a frame since the latest of a fault, a late answer the
    // reader waited for and the frame before, up to now.
    std::uint64_t longestWaitUs() const { return std::max(longestWait, clock - since()); }

private:
    struct HeldBack {
        WirePacket packet;
        int overtakers;
        std::uint64_t due;
    };
    struct LateTail {
        bool pending = false;
        bool amidFrame = false;
        std::uint32_t frame = 0;  // the camera frame whose end is held back, from packet `from` on
        std::uint32_t from = 0;
        std::uint64_t delayUs = 0;
        std::uint64_t due = 0;
        std::uint32_t startsBefore = 0;  // the camera's stream starts when the first was held
        std::vector<WirePacket> packets;
    };

    // Passes packets, four frames at most, up to the start of a frame right after one handed
    // on; false when none came.
    bool toFrameAfterOneHandedOn()
    {
        for (int frame = 0; frame < 4; ++frame) {
            passTo(camera.framesBegun());
            if (!reader.delivered().empty() && reader.delivered().back() + 1 == camera.framesBegun()) return true;
            passTo(camera.framesBegun() + 1);
        }
        return false;
    }
    // Lets time pass, the reader watching, until the camera sends; false when it sends
    // nothing for kLongestWaitUs, or the reader has ended (nothing more comes to it).
    bool awaitCamera()
    {
        const std::uint64_t from = clock;
        while (!camera.sending(clock)) {
            if (clock - from > kLongestWaitUs || reader.ended()) return false;
            clock += 1000;
            drainAndWatch();
            deliverHeldBack();
            if (camera.silentSinceStarted()) deliverLateTail(false, 0);
        }
        return true;
    }
    // A packet of the end of the frame whose tail the wire holds back.
    bool withholds(const WirePacket& packet)
    {
        if (!tail.pending || packet.frame < tail.frame) return false;
        // A frame whose end the wire lost, or that the camera sent past a start, has none to hold
        // back.
        if (packet.frame > tail.frame && tail.packets.empty()) tail.pending = false;
        if (packet.frame != tail.frame || packet.index < tail.from) return false;
        if (tail.packets.empty()) {
            tail.due = clock + tail.delayUs;
            tail.startsBefore = camera.starts();
        }
        return true;
    }
    // `frameStart`: amid a frame, the number of the packet that began it.
    void deliverLateTail(bool amidFrame, std::uint32_t frameStart)
    {
        if (tail.packets.empty() || tail.amidFrame != amidFrame || camera.starts() == tail.startsBefore ||
            clock < tail.due)
            return;
        const WirePacket& first = tail.packets.front();
        if (amidFrame && frameStart != first.number - first.index) return;
        const std::vector<WirePacket> late = std::move(tail.packets);
        tail = {};
        for (const WirePacket& packet : late) deliverAlone(packet);
        lateTailPackets += static_cast<std::uint32_t>(late.size());
        fault();
    }
    // A packet of the camera's present numbering under this number came.
    bool cameraSentAndCame(std::uint32_t number) const
    {
        return std::any_of(history.begin(), history.end(), [&](const WirePacket& sent) { return sent.number == number; });
    }
    // A packet that takes the wire for its time.
    void deliverAlone(const WirePacket& packet)
    {
        deliver(packet);
        clock += camera.paced().packetUs;
    }
    void deliver(const WirePacket& packet)
    {
        if (camera.ofFirstNumbers(packet.number)) firstNumbersAt = reader.delivered().size();
        reader.enqueue(packet);
        drainAndWatch();
        for (HeldBack& held : heldBack) --held.overtakers;
        deliverHeldBack();
    }
    void deliverHeldBack()
    {
        forgetBeforeStart();
        for (;;) {
            const auto due = std::find_if(heldBack.begin(), heldBack.end(), [this](const HeldBack& held) {
                return held.overtakers <= 0 || clock >= held.due;
            });
            if (due == heldBack.end()) return;
            const WirePacket late = due->packet;
            heldBack.erase(due);
            deliver(late);
        }
    }
    void drainAndWatch()
    {
        const std::uint64_t frameBefore = reader.lastFrameAt();
        const std::uint64_t waitStart = since();
        reader.drain();
        if (reader.lastFrameAt() != frameBefore) longestWait = std::max(longestWait, reader.lastFrameAt() - waitStart);
    }
    // What the camera sent before its numbering began anew stays aside for a stale burst.
    void forgetBeforeStart()
    {
        if (camera.numberings() == numberingsSeen) return;
        numberingsSeen = camera.numberings();
        if (!history.empty()) {
            const std::size_t kept = std::min<std::size_t>(kBurst, history.size());
            previousNumbering.assign(history.end() - static_cast<std::ptrdiff_t>(kept), history.end());
        }
        history.clear();
        heldBack.clear();
    }
    // A late answer holds the reader up as long as it comes late.
    std::uint64_t since() const
    {
        return std::max({reader.lastFrameAt(), faultAt, camera.lastFault(), reader.lastLateAnswerAt()});
    }
    void fault() { faultAt = clock; }

    const std::uint32_t packetsPerFrame;
    std::uint64_t clock = 0;
    ModelCamera camera;
    ReaderDrive reader;
    std::uint32_t strays = 0;
    std::deque<WirePacket> history;
    std::vector<WirePacket> previousNumbering;
    std::vector<HeldBack> heldBack;
    LateTail tail;
    std::uint32_t lateTailPackets = 0;
    std::uint64_t faultAt = 0;
    std::uint64_t longestWait = 0;
    std::uint32_t numberingsSeen = 0;
    // The first numbering whose reach the captures know: the one a capture that knew none of
    // them began.
    std::uint32_t firstKnownNumbering = 0;
    // The frames handed on when a packet in the camera's first numbers last came.
    std::size_t firstNumbersAt = 0;
};

}  // namespace qcam::testing
