#pragma once

// The gain a simulated camera runs at when its gain is a set of sensor registers, read
// from them the way its sensor reads them.

#include <cstdint>
#include <map>
#include <optional>

namespace outside::cooled {

// What the registers show when they hold a code that no gain of the type writes.
inline constexpr int kUnreadableGain = -1;

// Nothing for a type whose gain is no register program; 0 until the registers hold a gain
// code; the least gain (0 to 100) whose code they hold, else kUnreadableGain.
std::optional<int> gainHeldBy(std::uint32_t type, int binning, const std::map<std::uint16_t, std::uint32_t>& registers);

}  // namespace outside::cooled
