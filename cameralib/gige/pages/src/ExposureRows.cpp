/*
 * Converts an exposure time in microseconds to sensor rows and back, choosing the formula by
 * camera type. Both directions read the same RowTiming and share lineTiming for types 1 and 2, so
 * a formula has to be changed in both. Divisions drop fractions, so a round trip need not return
 * the starting value, and results are clamped to the range of int.
 */
#include "ExposureRows.h"

#include <climits>
#include <cmath>

namespace yrgige::pages {

namespace {

int saturated(int64_t value)
{
    return static_cast<int>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}

int saturated(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    return value >= double(INT_MAX) ? INT_MAX : value <= double(INT_MIN) ? INT_MIN : static_cast<int>(value);
}

// Types 1 and 2: rows of a microseconds each after an offset of b, from the register table
// in 1/27 microsecond steps.
bool lineTiming(const RowTiming& timing, int64_t& a, int64_t& b)
{
    const int64_t widthAndBlanking = int64_t(timing.slot16) + timing.slot3;
    switch (timing.chipVersion) {
    case 0x1324:
        a = widthAndBlanking / 27;
        b = timing.slot19 / 27;
        break;
    case 0x1313:
        a = widthAndBlanking / 27;
        b = (widthAndBlanking - 255) / 27;
        break;
    default:
        return false;
    }
    return a > 0;
}

// Exposure times from rows of types 3 to 8 go in steps of 10 ms.
constexpr int64_t kRowTimeStep = 10000;

}  // namespace

std::optional<int> rowsFromTime(const RowTiming& timing, int64_t t)
{
    switch (timing.cameraType) {
    case 1: case 2: {
        int64_t a = 0, b = 0;
        if (!lineTiming(timing, a, b))
            return std::nullopt;
        // Rounds up once t is past b: with a = 100 and b = 10, 1000 microseconds give (1000 - 10 +
        // 99) / 100 = 10 rows, which timeFromRows turns into 1010.
        return saturated((t - b + a - 1) / a);
    }
    case 3: case 4: case 5: case 6: case 7: case 8: {
        const double d = timing.rowMicroseconds;
        // Written as a negation so that NaN is refused along with zero and the default of -1.
        if (!(d > 0))
            return std::nullopt;
        return saturated(std::trunc((d + double(t) - 1) / d));
    }
    case 9: case 10: case 11: case 12:
        return saturated(t / 10);
    case 14:
        if (timing.slot19 == 0)
            return std::nullopt;
        // Truncates, as the way back does: with slot19 = 1000, 1000 microseconds give 158 rows,
        // and those give 993.
        return saturated((t * 160 - 1010) / timing.slot19);
    case 15: case 16:
        return saturated((t * 1000 / 10) / 1650);
    default:
        return 0;
    }
}

std::optional<int> timeFromRows(const RowTiming& timing, int64_t rows)
{
    switch (timing.cameraType) {
    case 1: case 2: {
        int64_t a = 0, b = 0;
        if (!lineTiming(timing, a, b))
            return std::nullopt;
        return saturated(rows * a + b);
    }
    case 3: case 4: case 5: case 6: case 7: case 8: {
        const double d = timing.rowMicroseconds;
        if (!(d > 0))
            return std::nullopt;
        const double t = std::trunc(d * double(rows));
        // Huge values, infinity and NaN go to the double overload, as converting them to int64_t
        // is undefined.
        if (!(std::fabs(t) < 9.0e18))
            return saturated(t);
        // Rounds down to the step: 12000 becomes 10000, and 9000 becomes 0.
        return saturated(int64_t(t) / kRowTimeStep * kRowTimeStep);
    }
    case 9: case 10: case 11: case 12:
        return saturated(rows * 10);
    case 14:
        if (timing.slot19 == 0)
            return std::nullopt;
        return saturated((rows * timing.slot19 + 1010) / 160);
    case 15: case 16:
        return saturated(rows * 16500 / 1000);
    default:
        return 0;
    }
}

int chipVersionOfType(int cameraType)
{
    switch (cameraType) {
    case 1: case 2: return 0x1324;
    case 3: case 4: return 0x8431;
    case 5: case 6: return 0x1621;
    case 7: case 8: return 0x1801;
    default: return 0;
    }
}

}  // namespace yrgige::pages
