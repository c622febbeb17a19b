/*
 * Computes the start row and the milliseconds that express an exposure for a family-1 camera.
 * family1ExposureCommands goes through its cases in order: readouts timed by milliseconds alone,
 * then those in the row table, where a threshold separates long exposures from short ones. It
 * keeps no state, so equal arguments give equal commands.
 */
#include "Family1Exposure.h"

#include <algorithm>
#include <cmath>

namespace qcam {

namespace {

// The row timing of one type group at one output size.
struct ExposureRow {
    // The type range includes both ends. In the two-element arrays, index 0 is for speed 10 and
    // index 1 for the other speeds, as speedColumn returns it. Times are in milliseconds.
    qCamType firstType, lastType;
    FrameSize size;
    double threshold[2];        // T: speed 10 / other
    std::uint16_t fixedRow[2];  // R1
    double delay[2];            // D
    double rows;                // R
    double rowsDeep;            // added to R at depth 16 and speed 10
    double offset;              // t0
    double rowTime[2];          // L
    double maxRow;              // Rmax
};

constexpr ExposureRow kExposureRows[] = {
    {0x10000, 0x10001, {640, 480}, {27, 52}, {0, 0}, {25.056, 50.112}, 480, 0, 1.16, {0.0522, 0.1044}, 480},
    {0x10000, 0x10001, {1024, 768}, {42, 83}, {93, 48}, {41.979, 82.956}, 788, 11, 0.05, {0.0522, 0.1044}, 787},
    {0x10100, 0x10111, {640, 480}, {37, 65}, {111, 61}, {36.528, 64.322}, 479, 0, 2.568, {0.071, 0.129}, 479},
    {0x10100, 0x10111, {1360, 1024}, {75, 136}, {113, 63}, {74.527, 135.323}, 1050, 9, 0.168, {0.071, 0.129}, 1049},
    {0x10300, 0x10300, {640, 480}, {50, 98}, {0, 0}, {47.9, 95.8}, 479, 0, 1.35, {0.1, 0.2}, 479},
    {0x10500, 0x10500, {640, 480}, {60, 117}, {0, 0}, {57.6, 115.2}, 480, 0, 1.95, {0.12, 0.24}, 479},
    {0x10500, 0x10500, {1280, 960}, {118, 236}, {68, 35}, {117.89, 235.85}, 985, 0, 0.05, {0.12, 0.24}, 984},
};

// 0x10300 at 1024 x 768 takes its milliseconds at this fraction of the exposure.
constexpr double k10300HalfSizeFactor = 2.05;
constexpr FrameSize k10300HalfSize{1024, 768};

// Returns null for a type and size without row timing; the exposure is then sent in milliseconds
// alone.
const ExposureRow* exposureRowOf(const Family1Readout& readout)
{
    for (const ExposureRow& row : kExposureRows)
        if (readout.type >= row.firstType && readout.type <= row.lastType && row.size == readout.size) return &row;
    return nullptr;
}

bool isFullSize(const Family1Readout& readout)
{
    const qCamType type = readout.type;
    return ((type == 0x10000 || type == 0x10001) && readout.size == FrameSize{1024, 768}) ||
           (type >= 0x10100 && type <= 0x10111 && readout.size == FrameSize{1360, 1024});
}

int speedColumn(const Family1Readout& readout)
{
    return readout.speed == 10 ? 0 : 1;
}

double rowsOf(const ExposureRow& row, const Family1Readout& readout)
{
    // At 1024 x 768, depth 16 and speed 10, type 0x10000 counts 788 + 11 = 799 rows.
    return row.rows + (readout.depth == kDepth16 && readout.speed == 10 ? row.rowsDeep : 0.0);
}

}  // namespace

std::uint32_t wholeMilliseconds(double milliseconds)
{
    // Adding 0.5 before the cast cuts off the fraction rounds to the nearest: 12.4 gives 12 and
    // 12.5 gives 13. The clamp must precede the cast, since converting a double outside the
    // integer's range is undefined.
    return static_cast<std::uint32_t>(std::clamp(milliseconds + 0.5, 0.0, double(0xFFFFFF)));
}

Family1Exposure family1ExposureCommands(const Family1Readout& readout, double t, bool continuous)
{
    // Live exposures up to 1000 ms at these sizes go on to the row table, so this test has to come
    // before the lookup.
    if (isFullSize(readout) && (!continuous || t > 1000.0)) return {0, wholeMilliseconds(t)};
    if (readout.type == 0x10300 && readout.size == k10300HalfSize) return {0, wholeMilliseconds(t / k10300HalfSizeFactor)};
    const ExposureRow* row = exposureRowOf(readout);
    if (row == nullptr) return {0, wholeMilliseconds(t)};
    const int s = speedColumn(readout);
    // The delay is the part of the exposure that the fixed row already accounts for. Type 0x10000
    // at 640 x 480 and speed 10, asked for 100 ms, gets row 0 and 100 - 25.056 = 74.944, sent as
    // 75 ms.
    if (t >= row->threshold[s]) return {row->fixedRow[s], wholeMilliseconds(t - row->delay[s])};
    // The start row stays on the sensor: the formula goes below 0 just under the threshold.
    const double startRow =
        std::clamp(std::trunc(rowsOf(*row, readout) - (t - row->offset) / row->rowTime[s] + 0.5), 0.0, row->maxRow);
    // The same readout asked for 10 ms gives 480 - 8.84 / 0.0522 + 0.5, about 311.15, so it starts
    // at row 311. A longer exposure starts at a lower row.
    return {static_cast<std::uint16_t>(startRow), 0};
}

}  // namespace qcam
