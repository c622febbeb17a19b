#pragma once

// Collects the chunks of a framed raw stream (image, tail, then the head, whose first
// bytes are the end marker) into the raw-frame buffer. A frame counts only when it ends
// with the marker at exactly the raw size; anything else is dropped and the collector
// looks for the next marker.

#include <cstdint>
#include <cstring>

#include <qCam/ModelTables.h>

namespace qcam {

class ChunkCollector {
public:
    ChunkCollector(const RawFraming& framing, std::uint8_t* rawFrame) : framing(framing), rawFrame(rawFrame) {}

    // Waits for the next marker before collecting.
    void search() { offset = -1; }

    // Takes one chunk; true when it completed a frame in the raw-frame buffer.
    bool add(const std::uint8_t* chunk, std::int64_t length)
    {
        const std::int64_t rawSize = static_cast<std::int64_t>(framing.rawSize());
        const bool marked = endsWithMarker(chunk, length);
        if (offset < 0) {
            if (marked) offset = 0;
            return false;
        }
        if (offset + length <= rawSize) std::memcpy(rawFrame + offset, chunk, static_cast<std::size_t>(length));
        offset += length;
        if (marked) {
            const bool complete = offset == rawSize;
            offset = 0;
            return complete;
        }
        if (offset >= rawSize) offset = -1;
        return false;
    }

private:
    bool endsWithMarker(const std::uint8_t* chunk, std::int64_t length) const
    {
        // The marker opens the head, which ends the chunk; a chunk shorter than the head
        // cannot carry it.
        if (length < static_cast<std::int64_t>(framing.head)) return false;
        if (framing.markerLength == 0) return true;
        return std::memcmp(chunk + length - framing.head, framing.marker, framing.markerLength) == 0;
    }

    const RawFraming framing;
    std::uint8_t* const rawFrame;
    std::int64_t offset = -1;
};

}  // namespace qcam
