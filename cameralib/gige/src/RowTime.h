#pragma once

#include <array>

#include "Device.h"

namespace yrgige {

// The time of one sensor row in microseconds for types 4, 5, 7 and 8, from the chip
// version and the register table; -1 for an unknown chip version.
double rowTimeMicroseconds(uint16_t chipVersion, const std::array<SensorSlot, kSensorSlots>& slots);

// The maximum trigger frequency of the type at a frame width; false when the table has
// no entry for that width (the caller's maximum then stands).
bool triggerFrequencyMaximum(int type, int width, int& maximum);
// The same where every width needs a maximum: a width without an entry takes the entry of
// the next wider listed frame (or the widest one).
int triggerFrequencyMaximumForAnyWidth(int type, int width);

}  // namespace yrgige
