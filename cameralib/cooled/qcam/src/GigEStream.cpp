#include "GigEStream.h"

#include <new>
#include <utility>

#include <qCam/CooledProtocol.h>

namespace qcam {

GigEStream::GigEStream(StreamPort& port, Road road, std::uint8_t* rawFrame, std::size_t rawSize, bool live,
                       bool armedPerFrame)
    // A first-road single frame is armed alone; the second road arms its camera live for one too.
    : port(port), road(road), live(live), armedPerFrame(armedPerFrame),
      collector(rawFrame, rawSize, live, !live && road == Road::First),
      packet(protocol::gige::kPacketData)
{
}

template <typename Line>
void GigEStream::logTrouble(const Line& line)
{
    if (std::exchange(troubleLogged, true)) return;
    try {
        port.log("qCam: " + line());
    } catch (const std::bad_alloc&) {
        // Without memory for its line the stream goes on unlogged.
    }
}

void GigEStream::openWithPattern(const std::uint8_t* pattern, std::size_t length, std::size_t closingOffset)
{
    collector.openWithPattern(pattern, length, closingOffset);
}

void GigEStream::requestStart()
{
    if (start == Start::None) start = Start::Next;
}

GigEStream::Pass GigEStream::pass()
{
    // The processor took its time with the frame handed on: what is owed to the stream counts
    // from when it let the raw frame go.
    if (std::exchange(frameHeld, false)) watch.frameHandedOn(port.now());
    if (start != Start::None) {
        startStream();
        return Pass::Busy;
    }
    if (collector.placeHeld()) return handOn();
    std::uint32_t number = 0;
    std::uint32_t arrivedAt = 0;
    // Read before the take: the camera was silent until then unless this take brings a packet.
    const std::uint32_t takenIn = port.takenInUntil();
    const bool arrived = port.takePacket(&number, packet.data(), &arrivedAt);
    const std::uint32_t now = port.now();
    if (arrived) {
        watch.packetArrived(now);
        const std::uint64_t filledBefore = collector.slotsFilled();
        // The collector judges its runs and silences by when packets came, not by when this
        // thread got to them.
        const bool complete = collector.add(number, packet.data(), arrivedAt);
        if (collector.slotsFilled() != filledBefore) watch.packetPlaced(now);
        if (complete) return handOn();
    }
    const StreamWatch::Verdict verdict = watch.check(now, !collector.empty(), takenIn);
    if (verdict == StreamWatch::Verdict::Wait) return arrived ? Pass::Busy : Pass::Idle;
    if (verdict == StreamWatch::Verdict::Silence) return silence();
    return resync(verdict);
}

// A camera still streaming is stopped; what the transport holds is dropped with what was sent
// before the start. A camera that does not take its settings is left unarmed, and the watch
// waits a start's time as for a start that brought nothing.
void GigEStream::startStream()
{
    const bool anew = start == Start::Anew;
    if (anew) port.stopStream();
    start = Start::None;
    armed = !everySettingDue || settingsTaken(anew);
    if (armed) {
        everySettingDue = false;
        if (!live) lostBefore = port.machineLosses();
        port.dropPackets();
        port.startStream();
    }
    const StreamWatch::Timing timing = port.timing();
    collector.restart(port.firstPacketNumber(), timing.frameMs, timing.silenceMs);
    askedFor = false;
    watch.streamStarted(port.now(), timing);
}

bool GigEStream::settingsTaken(bool anew)
{
    for (int silentRounds = 0; silentRounds < kSettingRounds;) {
        const StreamPort::SettingsRound sent = port.sendEverySetting(anew);
        if (sent.stopped) return false;
        if (sent.unanswered == 0) return true;
        silentRounds = sent.unanswered == sent.requests ? silentRounds + 1 : 0;
        logTrouble([&] {
            return "the camera left " + std::to_string(sent.unanswered) + " of " + std::to_string(sent.requests) +
                   " requests unanswered; the settings are sent again";
        });
    }
    return false;
}

GigEStream::Pass GigEStream::handOn()
{
    port.handOn();
    collector.frameTaken();
    frameHeld = true;
    troubleLogged = false;
    if (armedPerFrame) start = Start::Next;
    return live ? Pass::Busy : Pass::SingleFrameHandedOn;
}

// The camera fell silent inside a frame. A frame that holds no packet (what came was ahead of
// it, or no packet of the stream) is given up. First road: a single frame is handed on with what
// it holds, a live one given up (and a camera that exposes one frame per start is started for
// the next). Second road: a single frame asks again for what it lacks, or, where the packets
// that came had no frame start to place them by (its first packet lost), for the frame's first
// two; a live one waits.
GigEStream::Pass GigEStream::silence()
{
    if (road == Road::Second && !live && collector.awaitsFrameStart()) return askAgain(kFrameStartPackets);
    if (collector.holdsPackets()) {
        if (road == Road::Second) return live ? Pass::Idle : askAgain(collector.missing());
        if (!live) {
            collector.fellSilent();
            reportPartialFrame();
            collector.blankMissing();
            return handOn();
        }
    }
    collector.giveUpFrame();
    if (armedPerFrame) start = Start::Next;
    return Pass::Busy;
}

// Once for each silence the camera is asked for packets of the single frame, but asked again
// only when it answered the last time (a packet came into a slot since): one that answers
// nothing has lost the frame, and is started anew once it has been silent for a start's time.
GigEStream::Pass GigEStream::askAgain(const std::vector<std::uint32_t>& indexes)
{
    if (askedFor && collector.slotsFilled() == filledWhenAsked) return Pass::Idle;
    collector.fellSilent();
    port.askAgain(indexes);
    collector.missingAskedFor();
    askedFor = true;
    filledWhenAsked = collector.slotsFilled();
    watch.packetArrived(port.now());
    return Pass::Busy;
}

// A start the camera did not take its settings for is tried again; it was no stream start, and
// uses up none of a single frame's.
GigEStream::Pass GigEStream::resync(StreamWatch::Verdict why)
{
    if (armed) {
        const bool givingUp = !live && rearms == kSingleFrameRearms;
        logResync(why, givingUp);
        if (givingUp) return Pass::SingleFrameGivenUp;
        ++rearms;
    }
    start = Start::Anew;
    everySettingDue = true;
    return Pass::Busy;
}

namespace {

std::string resyncReason(StreamWatch::Verdict why, const StreamWatch::Timing& timing)
{
    switch (why) {
    case StreamWatch::Verdict::NoPacket:
        return "no packet came within " + std::to_string(timing.firstPacketMs) + " ms of the stream start";
    case StreamWatch::Verdict::Silent:
        return "the camera sent nothing for " + std::to_string(timing.firstPacketMs) + " ms";
    default: return "no frame came within " + std::to_string(timing.stallMs) + " ms";
    }
}

}  // namespace

void GigEStream::logResync(StreamWatch::Verdict why, bool givingUp)
{
    try {
        const std::string reason = resyncReason(why, watch.timing());
        if (givingUp)
            port.log("qCam: a single frame came in none of " + std::to_string(kSingleFrameRearms + 1) +
                     " stream starts, the last: " + reason + "; the capture ends without it");
        else
            logTrouble([&] { return reason + "; the stream starts anew"; });
    } catch (const std::bad_alloc&) {
        // Without memory for its line the stream goes on unlogged.
    }
}

// The port learns how many packets the frame lacks. Two lines: those packets and what this
// machine lost while it came (the transport's count), which tell a loss on the wire from one on
// this machine; then the first packet it lacks, which tells whether the camera fell silent
// before it.
void GigEStream::reportPartialFrame()
{
    // Without memory to count them, the frame counts as lacking every packet.
    auto lacking = static_cast<std::uint32_t>(collector.slotCount());
    try {
        const std::uint32_t lost = port.machineLosses() - lostBefore;
        const std::vector<std::uint32_t> missing = collector.missing();
        lacking = static_cast<std::uint32_t>(missing.size());
        port.log("qCam: a single frame was handed on with " + std::to_string(missing.size()) + " of " +
                 std::to_string(collector.slotCount()) + " packets missing; this machine lost " +
                 std::to_string(lost) + " while it came");
        if (!missing.empty())
            port.log("qCam: the first packet the single frame lacked was packet " + std::to_string(missing.front()));
    } catch (const std::bad_alloc&) {
        // Without memory for its lines the frame goes on unlogged.
    }
    port.frameLacks(lacking);
}

}  // namespace qcam
