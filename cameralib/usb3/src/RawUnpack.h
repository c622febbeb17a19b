#pragma once

// Raw frame layouts of the legacy model and their unpacking to two bytes per pixel: first
// the sample's upper eight bits, then its remaining low bits at the top of the second byte
// (the sample shifted left to fill 16 bits, most significant byte first).

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantri {

enum class RawLayout {
    Packed10Four,      // 4 pixels in 5 bytes: b0..b3, then bits 2i, 2i+1 of b4
    Packed10Two,       // 2 pixels in 3 bytes: b0, bits 0-1 of b1; b2, bits 4-5 of b1
    Packed12LowLast,   // 2 pixels in 3 bytes: b0, b1, then the low nibbles in b2
    Packed12LowMiddle, // 2 pixels in 3 bytes: b0, the low nibbles in b1, b2
    Copy8,             // one byte per pixel
    Copy16,            // two bytes per pixel
    CopyFrame,         // the frame's own byte count
    Unknown,
};

RawLayout rawLayoutOf(int format);
bool isPackedLayout(RawLayout layout);

// Unpacks or copies one frame of `format` into `output` (width x height x 2 bytes for the
// packed layouts); frameBytes is the frame's own byte count (frame-info word 1), read only
// by the codes copied at that length. Nothing for a format without a layout.
std::optional<size_t> unpackRaw(int format, int width, int height, const uint8_t* input, size_t frameBytes,
                                uint8_t* output);

}  // namespace vantri
