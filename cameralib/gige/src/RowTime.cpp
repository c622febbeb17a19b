/*
 * Computes the duration of a sensor row from register values and looks up trigger frequency limits
 * by camera type and frame width. The row time is a count of pixel clocks, worked out differently
 * for each chip version, times the clock period. The limits are a single number for some types and
 * come from a width table for others; the any-width lookup tries the exact one before it searches
 * the table.
 */
#include "RowTime.h"

#include <algorithm>

namespace yrgige {

namespace {

constexpr double kPixelClockMicroseconds = 1.0 / 48.0;  // 48 MHz

// The type tables run parallel to kWidths, and a 0 in them marks a width without an entry.
const int kWidths[7] = {640, 800, 1024, 1280, 1600, 2048, 2592};
const int kType4[7] = {90, 81, 50, 30, 0, 0, 0};
const int kType5[7] = {93, 65, 43, 27, 20, 12, 0};
const int kType78[7] = {123, 90, 63, 42, 31, 21, 14};

const int* widthTable(int type)
{
    switch (type) {
    case 4: return kType4;
    case 5: return kType5;
    case 7: case 8: return kType78;
    default: return nullptr;
    }
}

int fixedMaximum(int type)
{
    switch (type) {
    case 1: case 2: return 100;
    case 9: case 10: return 120;
    case 13: return 75;
    case 14: return 7;
    case 15: case 16: return 60;
    default: return 0;
    }
}

}  // namespace

double rowTimeMicroseconds(uint16_t chipVersion, const std::array<SensorSlot, kSensorSlots>& slots)
{
    const auto s = [&](int k) { return int(slots[size_t(k)].value); };
    int pixelClocks = 0;
    switch (chipVersion) {
    case 0x8431:
        pixelClocks = s(16) + s(3) + 226;
        break;
    case 0x1621: {
        const int skip = (s(21) & 7) + 1;
        // This is (s(3) + 1) / skip rounded up, then raised to an even number: with skip 2, s(3) =
        // 1599 gives 800, while 1601 gives 801 and hence 802.
        int columns = (s(3) + skip) / skip;
        if (columns % 2 != 0)
            ++columns;
        // Row-address mode 3 and column-address mode 3 are taken as the slowest listed ones.
        static const int rowTerm[4] = {331, 673, 999, 999};
        static const int columnTerm[4] = {38, 22, 14, 14};
        const int rowMode = (s(20) >> 4) & 3;
        const int columnMode = (s(21) >> 4) & 3;
        pixelClocks = std::max(columns + std::max(s(16), 21) + columnTerm[columnMode] + rowTerm[rowMode],
                               s(19) + 316 * (columnMode + 1) + rowTerm[rowMode]);
        break;
    }
    case 0x1801: {
        const int step = 2 * (s(21) & 7) + 2;
        const int columns = (s(3) + step) / step;
        const int binning = (s(20) >> 4) & 3;
        // The -100000 drives the second argument of the max below far under zero, so in that mode
        // s(16) + 1 sets the blanking.
        static const int columnTerm[4] = {80, 40, -100000, 20};
        const int blanking = std::max(s(16) + 1, columnTerm[(s(21) >> 4) & 3] / 2 + binning + 411);
        pixelClocks = std::max(columns + blanking, 346 * binning + 486);
        break;
    }
    default:
        return -1.0;
    }
    return pixelClocks * kPixelClockMicroseconds;
}

bool triggerFrequencyMaximum(int type, int width, int& maximum)
{
    if (const int fixed = fixedMaximum(type); fixed != 0) {
        maximum = fixed;
        return true;
    }
    const int* table = widthTable(type);
    if (table == nullptr)
        return false;
    for (int i = 0; i < 7; ++i)
        if (kWidths[i] == width && table[i] != 0) {
            maximum = table[i];
            return true;
        }
    return false;
}

int triggerFrequencyMaximumForAnyWidth(int type, int width)
{
    int maximum = 0;
    if (triggerFrequencyMaximum(type, width, maximum))
        return maximum;
    const int* table = widthTable(type);
    if (table == nullptr)
        return 1;
    // The search runs from narrow to wide and remembers the last entry seen. Type 4 at width 700
    // gets 81 from the 800 entry; at 1600, past its last entry, it gets 30 from 1280.
    int widest = 1;
    for (int i = 0; i < 7; ++i) {
        if (table[i] == 0)
            continue;
        widest = table[i];
        if (kWidths[i] >= width)
            return table[i];
    }
    return widest;
}

}  // namespace yrgige
