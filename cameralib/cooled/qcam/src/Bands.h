#pragma once

// Work split into horizontal bands of a frame, run on oneTBB's threads, which live across
// frames; all bands are waited for.

#include <cstdint>

#include <tbb/parallel_for.h>

namespace qcam {

// Calls band(i) for i = 0 .. count - 1 and returns when every call has returned.
template <typename Band>
void runBands(std::uint32_t count, const Band& band)
{
    tbb::parallel_for(std::uint32_t{0}, count, [&band](std::uint32_t i) { band(i); });
}

}  // namespace qcam
