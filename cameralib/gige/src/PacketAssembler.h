#pragma once

// Reassembly of one frame from its image packets. A packet counts only for the frame whose
// id it carries: the frame in progress is complete when every packet number of its id is
// in, whatever their order. A packet of a newer frame gives the frame in progress up (its
// missing packets count as lost, the frame as damaged); a packet of an older frame, or a
// repeat, is a stray: dropped and counted, it changes nothing. A last packet longer than
// this frame size's shows a frame of another size (sent before the window changed): it is
// dropped without counting.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yrgige {

class PacketAssembler {
public:
    enum class Result {
        Ignore,    // not an image packet of this frame size, or too short for its payload
        Stray,     // a packet of an older frame or a repeat: dropped
        Stored,    // stored into the frame in progress
        Complete,  // stored, and the frame in progress now holds every packet
    };

    struct Counters {
        int packetsLost = 0;
        int framesDamaged = 0;
        int strayPackets = 0;
    };

    // A frame of `packets` packets of `payload` bytes (`lastBytes` in the last one, 0 for a
    // full payload) stored into `target` (at least (packets - 1) * payload + last bytes).
    // Forgets the frame in progress and every frame id seen.
    void configure(int packets, int payload, int lastBytes, uint8_t* target);
    // The table every payload byte goes through; null stores the bytes as they come.
    void setTable(const uint8_t* table) { contrastTable = table; }

    // Classifies one frame received from the adapter and stores its payload.
    Result accept(const uint8_t* frame, size_t length, Counters& counters);
    // Drops the frame in progress without counting it and forgets the frame ids seen, so
    // that the next frame the camera sends starts afresh whatever its id.
    void restartNumbering();

    // The id of the frame in progress, or of the last one finished.
    uint8_t frameId() const { return newestId; }
    // Packets of the frame in progress stored so far.
    int storedPackets() const { return stored; }
    bool frameComplete() const { return inProgress && stored == packetCount; }
    // The frame in progress, once complete, is handed over: the next packet begins another.
    void nextFrame();

private:
    // Where a frame id lies against the newest frame seen.
    enum class Age { Same, Newer, Older };
    Age ageOf(uint8_t id) const;
    void begin(uint8_t id);
    void giveUp(Counters& counters);
    Result stray(Counters& counters);
    void store(int number, const uint8_t* payload);
    size_t bytesOf(int number) const;

    int packetCount = 0;
    int payloadBytes = 0;
    int lastPacketBytes = 0;
    uint8_t* target = nullptr;
    const uint8_t* contrastTable = nullptr;

    bool seenAny = false;     // a frame id has been seen since configure or a restart
    uint8_t newestId = 0;     // the id of the frame in progress, or of the last one finished
    bool inProgress = false;  // newestId is being assembled
    bool counted = false;     // giving the frame in progress up counts: not one joined halfway
    int stored = 0;
    int straysInARow = 0;     // strays since the last packet stored
    std::vector<uint8_t> received;  // per packet number of the frame in progress: stored already
};

}  // namespace yrgige
