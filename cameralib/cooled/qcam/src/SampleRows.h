#pragma once

// Rows of 16-bit samples for the first road's sensor corrections, each in one pass with
// AVX2 where the processor has it. Each returns how many samples of the row it did (a
// multiple of 16, 0 without AVX2); the caller does the rest one by one, as defined.

#include <cstddef>
#include <cstdint>

namespace qcam {

// out[x] = in[x] with its two bytes exchanged; in is packed, out may lie anywhere else.
std::uint32_t swapBytesOfRow(const std::uint8_t* in, std::uint32_t samples, std::uint8_t* out);

// row[x] = clamp(row[x] - shift, 0, 65535) for a shift in -65535..65535.
std::uint32_t shiftRow(std::uint16_t* row, std::uint32_t samples, std::int32_t shift);

// sum += row[x].
std::uint32_t addRow(const std::uint16_t* row, std::uint32_t samples, std::uint64_t& sum);

// row[x] = min(trunc(row[x] x ratio), 65535) in double precision, for a ratio >= 0.
std::uint32_t scaleRow(std::uint16_t* row, std::uint32_t samples, double ratio);

}  // namespace qcam
