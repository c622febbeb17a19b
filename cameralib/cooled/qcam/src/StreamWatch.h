#pragma once

#include <cstdint>

namespace qcam {

// The clock of a GigE reader's stream, in the millisecond ticks of platform::tickCount
// (compared by 32-bit subtraction, which stays right across their wrap). It tells when the
// frame in progress has waited through the camera's silence, when a stream start has brought
// no packet of the new stream, when a camera that was streaming has sent nothing for as long
// (it may have restarted, its settings lost), and when packets keep coming but neither fill a
// slot nor complete a frame (a frame that fills slowly is slow, not out of step with the
// stream).
class StreamWatch {
public:
    struct Timing {
        std::uint32_t silenceMs = 100;  // without a packet inside a frame
        std::uint32_t firstPacketMs;    // after a stream start, without a packet of its stream;
                                        // after a packet of it, without any packet
        std::uint32_t stallMs;          // packets, but none in a slot and no frame
        std::uint32_t frameMs;          // the camera's exposure and readout of a frame
    };
    enum class Verdict {
        Wait,
        Silence,   // the frame in progress waited through the silence: handed on or given up
        NoPacket,  // the stream start brought nothing: the stream starts anew
        Stalled,   // packets, but none in a slot and no frame, for long: the stream starts anew
        Silent,    // the camera streamed, then sent nothing for long: the stream starts anew
    };

    void streamStarted(std::uint32_t now, const Timing& timing);
    // A packet came (of the stream or not): the silence begins anew.
    void packetArrived(std::uint32_t now) { lastPacket = now; }
    // A packet of the stream went to its slot.
    void packetPlaced(std::uint32_t now)
    {
        heard = true;
        lastProgress = now;
    }
    void frameHandedOn(std::uint32_t now) { lastProgress = now; }

    const Timing& timing() const { return current; }
    // `collecting`: the frame in progress holds a packet. `takenInUntil`: the transport has
    // taken in every packet that reached this machine before then, so the camera has been
    // silent for as long as the transport has looked, not for as long as this thread has.
    Verdict check(std::uint32_t now, bool collecting, std::uint32_t takenInUntil) const;
    Verdict check(std::uint32_t now, bool collecting) const { return check(now, collecting, now); }

private:
    Timing current{100, 0, 0, 0};
    std::uint32_t started = 0;
    std::uint32_t lastPacket = 0;
    std::uint32_t lastProgress = 0;  // the start, a packet placed or a frame handed on
    bool heard = false;
};

}  // namespace qcam
