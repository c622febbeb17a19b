#pragma once

// A GigE reader's collection of its camera's stream, apart from the transport and the
// camera's settings: packets into the PacketCollector, complete frames handed on, the
// camera's silence inside a frame, and the stream started anew when it gives no frame. Every
// setting goes to the camera at the first start and at each start anew (it may have restarted
// and lost them), in rounds that open with the camera's identification: a round that leaves a
// request unanswered (lost on the wire, or sent while the camera restarted) is sent again at
// once, and a camera that answers none of a start's rounds in full is not started until the
// start's time has passed again. Such a start uses up none of a single frame's starts.
// Every stream start drops what the transport holds first, so that the packets of the
// numbering before it that had arrived by then never reach the collector; those a camera
// still sends after the drop are the collector's to tell apart (a new numbering's first frame).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PacketCollector.h"
#include "StreamWatch.h"

namespace qcam {

// What the collection does to the transport and the camera, and its clock.
class StreamPort {
public:
    virtual ~StreamPort() = default;

    virtual std::uint32_t now() = 0;
    // On now()'s clock: the transport has taken in every packet that reached this machine
    // before then (one that is not in it never came).
    virtual std::uint32_t takenInUntil() { return now(); }
    // The oldest packet the transport holds, and when it reached this machine on now()'s clock;
    // false when it holds none.
    virtual bool takePacket(std::uint32_t* number, std::uint8_t* payload, std::uint32_t* arrivedMs) = 0;
    // Discards what the transport holds and what still waits to reach it.
    virtual void dropPackets() = 0;
    // Stops a camera that may still be streaming (its exposure is cancelled).
    virtual void stopStream() = 0;
    // Starts the stream: the camera numbers its packets anew, from firstPacketNumber(), and
    // is armed.
    virtual void startStream() = 0;
    virtual std::uint32_t firstPacketNumber() = 0;
    // The requests of a round of settings, and those the camera left unanswered; stopped: the
    // capture stopped, and no more rounds are sent.
    struct SettingsRound {
        std::uint32_t requests = 0;
        std::uint32_t unanswered = 0;
        bool stopped = false;
    };
    // Asks the camera to identify itself and sends it every setting, as at open; one that does
    // not identify itself gets none (a camera that came back from a restart, its settings lost,
    // must not stream without them). Nothing is sent once the capture stopped. anew: the stream
    // starts anew after the camera fell silent or stalled, not at a begin.
    virtual SettingsRound sendEverySetting(bool anew) = 0;
    // The raw frame is complete: the processor takes it.
    virtual void handOn() = 0;
    // The single frame about to be handed on lacks this many packets (their places blank).
    virtual void frameLacks(std::uint32_t /*packets*/) {}
    // Asks the camera again for the packets of a single frame at these indexes.
    virtual void askAgain(const std::vector<std::uint32_t>& indexes) = 0;
    // The packets this machine lost so far (the transport's count).
    virtual std::uint32_t machineLosses() = 0;
    virtual void log(const std::string& line) = 0;
    // The stream's times as the camera's settings make them now.
    virtual StreamWatch::Timing timing() = 0;
};

class GigEStream {
public:
    // Silence inside a single frame: the first road hands it on with what it holds (the
    // missing packets blank), the second road asks again for what it lacks.
    enum class Road { First, Second };
    // A single frame whose stream starts bring none is armed anew this often, then the capture
    // ends without it.
    static constexpr int kSingleFrameRearms = 2;
    // Rounds of settings in a row that the camera answers nothing of, after which a start waits
    // a start's time; while it answers some, the rounds go on.
    static constexpr int kSettingRounds = 3;
    // A frame's first packets: its opening pattern, and one after it that confirms it.
    inline static const std::vector<std::uint32_t> kFrameStartPackets{0, 1};

    GigEStream(StreamPort& port, Road road, std::uint8_t* rawFrame, std::size_t rawSize, bool live,
               bool armedPerFrame);

    // Second road: frames open with `length` bytes of `pattern` and carry them again at
    // `closingOffset` of the raw frame.
    void openWithPattern(const std::uint8_t* pattern, std::size_t length, std::size_t closingOffset);

    // How far the camera's numbering reached in the captures before this one (before the first
    // pass), and how far it reaches now, for the next.
    void continueNumbering(const PacketNumbering& before) { collector.continueNumbering(before); }
    PacketNumbering numbering() const { return collector.numbering(); }

    // The camera's settings changed: the stream starts (before the next packet).
    void requestStart();
    bool startPending() const { return start != Start::None; }
    // The next start sends every setting: the reader need not send those that changed.
    bool settingsDue() const { return everySettingDue; }

    enum class Pass {
        Busy,                 // something was done: the next pass follows at once
        Idle,                 // nothing came: the caller waits a little
        SingleFrameHandedOn,  // the reader's work is done
        SingleFrameGivenUp,   // it came in none of its stream starts: the capture ends without it
    };
    // One pass of the reader, called only while the raw frame is its own (after the processor
    // has let go of the frame handed on).
    Pass pass();

private:
    // The stream start due before the next packet: after settings, or for the next frame of a
    // camera armed for each frame; or anew, for a stream that gave no frame (the camera, which
    // may still be streaming, is stopped first).
    enum class Start { None, Next, Anew };

    void startStream();
    bool settingsTaken(bool anew);
    Pass handOn();
    Pass silence();
    Pass askAgain(const std::vector<std::uint32_t>& indexes);
    Pass resync(StreamWatch::Verdict why);
    void logResync(StreamWatch::Verdict why, bool givingUp);
    // One line for each run of trouble that no frame ends.
    template <typename Line>
    void logTrouble(const Line& line);
    void reportPartialFrame();

    StreamPort& port;
    const Road road;
    const bool live;
    const bool armedPerFrame;  // a camera that exposes one frame for each stream start
    PacketCollector collector;
    std::vector<std::uint8_t> packet;
    StreamWatch watch;
    Start start = Start::Next;
    bool everySettingDue = true;
    bool armed = false;      // the last start reached a camera that took every setting
    bool frameHeld = false;  // the frame handed on is the processor's until the next pass
    int rearms = 0;
    bool troubleLogged = false;  // one line for each run of starts anew or refused that no frame ends
    std::uint32_t lostBefore = 0;  // what this machine had lost when the single frame was asked for
    // Since the start, the camera was asked again for what the single frame lacks, and the
    // slots filled by then.
    bool askedFor = false;
    std::uint64_t filledWhenAsked = 0;
};

}  // namespace qcam
