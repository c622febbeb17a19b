#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tqvorere2010 {

// One step of a sensor start table: a register write, or with address kStartTablePause
// a pause of `value` milliseconds.
struct StartStep {
    std::uint16_t address;
    std::uint32_t value;
};

inline constexpr std::size_t kStartTableSteps = 297;

// The sensor's start programme: mode 3 has its own, every other mode shares one.
const std::vector<StartStep>& sensorStartTable(int mode);

}  // namespace tqvorere2010
