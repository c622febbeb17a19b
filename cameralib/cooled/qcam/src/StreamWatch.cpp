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

StreamWatch::Verdict StreamWatch::check(std::uint32_t now, bool collecting) const
{
    if (!heard && now - started >= current.firstPacketMs) return Verdict::NoPacket;
    if (heard && now - lastPacket >= current.firstPacketMs) return Verdict::Silent;
    const bool silent = now - lastPacket >= current.silenceMs;
    if (!silent && now - lastProgress >= current.stallMs) return Verdict::Stalled;
    if (silent && collecting) return Verdict::Silence;
    return Verdict::Wait;
}

}  // namespace qcam
