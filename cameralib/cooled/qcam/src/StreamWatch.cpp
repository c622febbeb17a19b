/*
 * Judges a stream purely from the ticks it is given; check changes nothing, so the caller must act
 * on a verdict and report events.
 */
#include "StreamWatch.h"

namespace qcam {

void StreamWatch::streamStarted(std::uint32_t now, const Timing& newTiming)
{
    current = newTiming;
    started = now;
    lastPacket = now;
    lastProgress = now;
    heard = false;
}

StreamWatch::Verdict StreamWatch::check(std::uint32_t now, bool collecting, std::uint32_t takenInUntil) const
{
    const auto quietFor = [&](std::uint32_t since, std::uint32_t ms) {
        // Both clocks must have passed the limit: with since 1000 and ms 100, takenInUntil 1090 is
        // 10 short, so even now = 1200 is not yet quiet.
        return now - since >= ms && static_cast<std::int32_t>(takenInUntil - since - ms) >= 0;
    };
    if (!heard && quietFor(started, current.firstPacketMs)) return Verdict::NoPacket;
    if (heard && quietFor(lastPacket, current.firstPacketMs)) return Verdict::Silent;
    const bool silent = quietFor(lastPacket, current.silenceMs);
    if (!silent && now - lastProgress >= current.stallMs) return Verdict::Stalled;
    if (silent && collecting) return Verdict::Silence;
    return Verdict::Wait;
}

}  // namespace qcam
