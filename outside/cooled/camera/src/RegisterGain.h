#pragma once

// The gain a simulated camera runs at when its gain is a set of sensor registers: the
// least gain whose program (qCam/SensorGain.h) the registers hold, 0 while they hold none.

#include <cstdint>
#include <map>
#include <optional>

namespace outside::cooled {

// Nothing for a type whose gain is no register program.
std::optional<int> gainHeldBy(std::uint32_t type, int binning, const std::map<std::uint16_t, std::uint32_t>& registers);

}  // namespace outside::cooled
