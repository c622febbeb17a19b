#pragma once

// The 24-bit colour step of both roads: every pixel (b0, b1, b2) becomes the colour table's
// entry for it, mapped through a tone table. The 48 MiB table is read at random, a cache
// and TLB miss per pixel; where the table is a sum of per-level terms (qImg/ColourLevels.h)
// and those terms give every one of its bytes, the entries are computed from small tables
// that stay in the cache instead.

#include <array>
#include <cstdint>
#include <memory>

#include <qImg/ColourLevels.h>

namespace qcam {

// Where the terms grow in proportion to the levels above a black level, (v - black)+, each
// input up to its ceiling above black: the map as one 3 x 3 matrix in fixed point, whose
// sums lie within guard[r] units of the fixed-point value of the exact ones.
struct LinearColourMap {
    bool usable = false;
    std::uint8_t black = 0;
    std::array<std::uint8_t, 3> ceiling{};  // [c]: the level above black where input c stops
    std::array<std::array<std::int32_t, 3>, 3> coefficient{};  // [r][c], times 2^shift
    std::array<std::int32_t, 3> guard{};
};

// The colour table as per-level terms in fixed point, with the double-precision terms for
// the few sums that lie too near a half to round in fixed point.
struct ColourLevels {
    int shift = 0;  // fraction bits of the fixed-point terms
    // fixed[c][v]: the terms of input sample c at level v for output samples 0, 1 and 2 (and
    // a zero), times 2^shift.
    alignas(16) std::array<std::array<std::array<std::int32_t, 4>, 256>, 3> fixed{};
    LinearColourMap linear;
    qimg::ColourLevelTerms exact{};
};

// The levels of the colour table built by qImgFunc_9D0F8015 from these arguments, when
// they give every byte of `table`; null when the table must be read as it is.
std::shared_ptr<const ColourLevels> colourLevelsFor(const std::uint8_t* table, std::int32_t blackLevel,
                                                    const double* matrix, double wb1, double wb2, double saturation);

// One row of `width` 3-byte pixels in place: entry, then tone. With a histogram, each
// entry's three samples are counted in it before the tone.
void colourRow(std::uint8_t* row, std::uint32_t width, const ColourLevels& levels, const std::uint8_t* tone,
               std::uint32_t* histogram = nullptr);
void colourRow(std::uint8_t* row, std::uint32_t width, const std::uint8_t* table, const std::uint8_t* tone,
               std::uint32_t* histogram = nullptr);

// The two ways of the row from the levels that colourRow chooses between: without vector
// instructions, and with AVX-512 from the linear map (false, doing nothing, where the
// processor or the map does not allow it).
void colourRowWithoutVectors(std::uint8_t* row, std::uint32_t width, const ColourLevels& levels,
                             const std::uint8_t* tone, std::uint32_t* histogram);
bool colourRowWithVectors(std::uint8_t* row, std::uint32_t width, const ColourLevels& levels, const std::uint8_t* tone,
                          std::uint32_t* histogram);

// The entry sample r of one pixel from the double-precision terms, as the table holds it.
std::uint8_t exactEntry(const ColourLevels& levels, int r, const std::uint8_t* pixel);

// The tone table that leaves every value as it is.
const std::uint8_t* identityTone();

// Asks the kernel to back the table with huge pages, so that its random reads miss the TLB
// rarely; before the table is first written.
void adviseHugePages(std::uint8_t* bytes, std::size_t size);

}  // namespace qcam
