#pragma once

// The page's conversion between the snapshot exposure time in microseconds and sensor
// integration rows, by camera type.

#include <cstdint>
#include <optional>

namespace yrgige::pages {

// What the conversion of a camera reads from the library.
struct RowTiming {
    int cameraType = 0;
    int chipVersion = 0;              // types 1 and 2: 0x1324 or 0x1313
    int slot3 = 0, slot16 = 0, slot19 = 0;  // sensor register table values
    double rowMicroseconds = -1.0;    // types 3 to 8
};

// Nothing when the conversion would divide by a table value that is not set (a page opened
// before capture set-up, an unknown chip version). Types without a conversion give 0.
std::optional<int> rowsFromTime(const RowTiming& timing, int64_t microseconds);
std::optional<int> timeFromRows(const RowTiming& timing, int64_t rows);

// The chip version whose timing a type's exposure controls start from.
int chipVersionOfType(int cameraType);

}  // namespace yrgige::pages
