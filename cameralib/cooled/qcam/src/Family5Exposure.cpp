/*
 * Splits an exposure into what the family-5 request carries: a start line, whole hundreds of
 * milliseconds and a fine remainder. lineTimingOf first derives the line and frame times in
 * milliseconds from the model's table row; family5ExposureCommands then takes overhead, frame or
 * rows, hundreds and remainder off the exposure in that order, each step working on what the one
 * before left.
 */
#include "Family5Exposure.h"

#include <algorithm>
#include <cmath>

namespace qcam {

namespace {

// The readout of one model: the row time's base per vertical binning 1 to 4, the
// overhead constant and the sensor rows.
struct Family5Timing {
    qCamType firstType, lastType;
    double base[4];
    double overhead;
    int rows;
};

constexpr Family5Timing kTimings[] = {
    {0x50100, 0x50100, {0.03461, 0.03461, 0.03461, 0.03461}, 4.641, 1050},
    {0x50101, 0x50101, {0.039375, 0.04906, 0.04906, 0.04906}, 4.641, 1050},
    {0x50300, 0x50301, {0.05164, 0.05164, 0.05164, 0.05164}, 6.593, 1476},
    {0x50600, 0x50601, {0.06836, 0.073125, 0.077965, 0.08281}, 9.875, 2224},
    {0x50900, 0x50901, {0.09164, 0.096485, 0.101325, 0.10617}, 12.109, 2728},
    {0x90600, 0x90600, {0.069845, 0.07945, 0.07945, 0.07945}, 9.875, 2224},
};

const Family5Timing& timingOf(qCamType type)
{
    for (const Family5Timing& timing : kTimings)
        if (type >= timing.firstType && type <= timing.lastType) return timing;
    // A type outside the table gets the timing of 0x50100.
    return kTimings[0];
}

// The line time, the frame's lines and the overheads of one readout.
struct LineTiming {
    double k;  // 48 MHz / the clock
    double lineTime;
    int lines;
    double frameTime;
    double overhead;
    double longThreshold;
    double margin1, margin2;
};

LineTiming lineTimingOf(const Family5Readout& readout)
{
    const qCamType type = readout.type;
    const Family5Timing& timing = timingOf(type);
    const int binning = std::clamp(readout.binning, 1, 4);
    // 0x50101 and 0x90600 read two sensor rows per line.
    const bool linePairs = type == 0x50101 || type == 0x90600;
    LineTiming line;
    line.k = readout.clockMHz == 12 ? 4.0 : 2.0;
    // For 0x50300 at 24 MHz, binning 1 and traffic 100 this is 0.05164 * 2 = 0.10328 ms, and its
    // 1476 lines make a frame time of 152.44 ms.
    line.lineTime = ((100 - readout.traffic) * 0.0006664 + timing.base[binning - 1]) * line.k;
    line.overhead = line.k * timing.overhead;
    line.lines = timing.rows / (binning * (linePairs ? 2 : 1));
    line.frameTime = line.lines * line.lineTime;
    line.longThreshold = type == 0x90600 ? 600.0 : 2000.0;
    line.margin1 = (type == 0x90600 ? 400 : 200) * line.lineTime;
    line.margin2 = 400 * line.lineTime;
    return line;
}

}  // namespace

Family5Exposure family5ExposureCommands(const Family5Readout& readout, double milliseconds)
{
    const LineTiming line = lineTimingOf(readout);
    Family5Exposure commands;
    double t = std::clamp(milliseconds, 0.0, 4.0e8);
    if (t >= line.longThreshold) {
        commands.longExposure = true;
        commands.overhead = true;
        t -= line.margin2 + line.overhead;
    } else if (t - line.frameTime >= line.margin1 + line.overhead) {
        commands.overhead = true;
        t -= line.margin1 + line.overhead;
    }
    int startLine = 0;
    if (t >= line.frameTime) {
        t -= line.frameTime;
    } else {
        // Shorter than a frame, the exposure is set by how late the start line lies: 50 ms is 484
        // lines of 0.10328 ms, so the start line is 1476 - 484 = 992, and the 0.0125 ms left over
        // become a remainder of 2.
        const int rows = static_cast<int>(t / line.lineTime);
        startLine = line.lines - rows;
        t -= rows * line.lineTime;
    }
    t = std::max(t, 0.0);
    const double hundreds = std::trunc(t / 100);
    t -= 100 * hundreds;
    commands.hundreds = static_cast<std::uint32_t>(hundreds);
    commands.remainder = static_cast<std::uint32_t>(std::trunc(t / (line.k * 0.0025)));
    commands.startLine = static_cast<std::uint16_t>(std::max(startLine, 0));
    return commands;
}

}  // namespace qcam
