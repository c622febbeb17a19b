#pragma once

// Reassembly of one frame from its image packets: classifies each packet against the
// frame in progress and stores its payload through the brightness and contrast table.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yrgige {

class PacketAssembler {
public:
    enum class Result { Ignore, Restart, First, InOrder, Late, Last };

    struct Counters {
        int packetsLost = 0;
        int framesDamaged = 0;
    };

    // A frame of `packets` packets of `payload` bytes (`lastBytes` in the last one, 0 for a
    // full payload) stored into `target` (at least (packets - 1) * payload + last bytes).
    void configure(int packets, int payload, int lastBytes, uint8_t* target);
    // The table every payload byte goes through; null stores the bytes as they come.
    void setTable(const uint8_t* table) { contrastTable = table; }

    // Classifies one frame received from the adapter and stores its payload.
    Result accept(const uint8_t* frame, size_t length, Counters& counters);
    // Starts the numbering again at packet 1 (the next frame's first packet).
    void restartNumbering() { expected = 1; }

    // The packet counter of the frame in progress: a frame is complete when it reaches the
    // packet count.
    int storedPackets() const { return stored; }
    bool frameComplete() const { return stored >= packetCount; }
    // Begins counting the next frame.
    void nextFrame() { stored = 0; }

private:
    void store(int number, const uint8_t* payload);
    size_t bytesOf(int number) const;

    int packetCount = 0;
    int payloadBytes = 0;
    int lastPacketBytes = 0;
    uint8_t* target = nullptr;
    const uint8_t* contrastTable = nullptr;

    uint16_t expected = 1;
    uint16_t currentFrameId = 0x6A01;
    uint16_t lastDamagedId = 0;
    int stored = 0;
    std::vector<uint8_t> received;  // per packet number of the current frame: stored already
};

}  // namespace yrgige
