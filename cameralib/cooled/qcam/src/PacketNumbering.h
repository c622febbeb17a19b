#pragma once

#include <cstdint>

namespace qcam {

// How far a camera's packet numbers reached past its first number (-1: not to it) over its
// stream starts so far: a capture leaves it for the next one, as a stream start within a capture
// leaves it for the numbering after it, since what the camera sent before may still arrive late.
struct PacketNumbering {
    std::uint32_t first = 0;
    std::int64_t reach = -1;
};

}  // namespace qcam
