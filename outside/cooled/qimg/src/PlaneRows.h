#pragma once

// The rows of the mosaic planes: a frame row holds the samples of two planes in turn
// (even columns, odd columns); split takes `pairs` pairs apart and merge puts them back.

#include <cstdint>

namespace qimg {

void splitRow8(const std::uint8_t* row, int pairs, std::uint8_t* even, std::uint8_t* odd);
void splitRow16(const std::uint8_t* row, int pairs, std::uint8_t* even, std::uint8_t* odd);
void mergeRow8(const std::uint8_t* even, const std::uint8_t* odd, int pairs, std::uint8_t* row);
void mergeRow16(const std::uint8_t* even, const std::uint8_t* odd, int pairs, std::uint8_t* row);

}  // namespace qimg
