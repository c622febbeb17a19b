#pragma once

// What the firmware of the simulated cooled cameras shares over both transports.

#include <cstdint>

namespace outside::cooled {

// The sensor's readout of one frame, after its exposure.
constexpr double kReadoutMs = 10.0;

// A 16-bit value sent high byte first.
inline std::uint16_t big16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// A 32-bit value sent high byte first.
inline std::uint32_t big32(const std::uint8_t* bytes)
{
    return std::uint32_t{big16(bytes)} << 16 | big16(bytes + 2);
}

}  // namespace outside::cooled
