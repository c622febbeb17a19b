#include "SensorExposure.h"

#include <algorithm>
#include <cmath>

namespace outside::cooled {

namespace {

// One readout mode of a family-1 sensor. A short exposure runs from the start row to the
// last of `rows` rows, each row taking `rowMs` (fast / slow readout), plus `offsetMs`; the
// fast readout of 16-bit samples reads `deepRows` rows more. A long exposure (milliseconds
// given) runs its milliseconds after `longDelayMs`. At a full size, row 0 with milliseconds
// exposes the milliseconds alone.
struct Family1Mode {
    std::uint32_t firstType, lastType;
    qcam::FrameSize size;
    bool fullSize;
    int rows, deepRows;
    double rowMs[2];
    double offsetMs;
    double longDelayMs[2];
};

constexpr Family1Mode kFamily1Modes[] = {
    {0x10000, 0x10001, {640, 480}, false, 480, 0, {0.0522, 0.1044}, 1.16, {25.056, 50.112}},
    {0x10000, 0x10001, {1024, 768}, true, 788, 11, {0.0522, 0.1044}, 0.05, {41.979, 82.956}},
    {0x10100, 0x10111, {640, 480}, false, 479, 0, {0.071, 0.129}, 2.568, {36.528, 64.322}},
    {0x10100, 0x10111, {1360, 1024}, true, 1050, 9, {0.071, 0.129}, 0.168, {74.527, 135.323}},
    {0x10300, 0x10300, {640, 480}, false, 479, 0, {0.1, 0.2}, 1.35, {47.9, 95.8}},
    {0x10500, 0x10500, {640, 480}, false, 480, 0, {0.12, 0.24}, 1.95, {57.6, 115.2}},
    {0x10500, 0x10500, {1280, 960}, false, 985, 0, {0.12, 0.24}, 0.05, {117.89, 235.85}},
};

// 0x10300 at 1024 x 768 counts its milliseconds in steps of 2.05 ms; its 2048 x 1536 and
// 0x10500's 2560 x 1920 count whole milliseconds from row 0.
constexpr qcam::FrameSize k10300StepSize{1024, 768};
constexpr double k10300StepMs = 2.05;

const Family1Mode* family1ModeOf(const Family1Readout& readout)
{
    for (const Family1Mode& mode : kFamily1Modes)
        if (readout.type >= mode.firstType && readout.type <= mode.lastType && mode.size == readout.size) return &mode;
    return nullptr;
}

// The row time (microseconds) of a family-4 sensor, and the part of the shutter rows that
// does not expose.
struct RowTiming {
    double rowUs;
    double offsetUs;
};

// The 2592 x 1944 sensor's least horizontal blanking by binning.
int leastBlanking2592(int binning)
{
    return binning == 4 ? 1458 : binning == 2 ? 776 : 450;
}

// The 2048 x 1536 sensor's horizontal blanking and shutter overhead by binning.
struct Blanking2048 {
    int blanking, shutterOverhead;
};

Blanking2048 blanking2048(int binning)
{
    return binning == 3 ? Blanking2048{999, 14} : binning == 2 ? Blanking2048{673, 22} : Blanking2048{331, 38};
}

RowTiming rowTimingOf(const Family4Readout& readout)
{
    const double c = readout.pixelClockMHz;
    const int lineLength = static_cast<int>(readout.lineLength);
    const int width = static_cast<int>(readout.width);
    const int b = readout.binning;
    switch (readout.type) {
    case 0x40100: case 0x40101: return {lineLength / c, 0};
    case 0x40110: return {(width - 1 + lineLength + 226) / c, 180 / c};
    case 0x40300: {
        const Blanking2048 timing = blanking2048(b);
        return {(lineLength + width + timing.shutterOverhead + timing.blanking) / c, (timing.blanking - 132) / c};
    }
    default: break;
    }
    // The 2592 x 1944 sensor reads two pixels per clock; on USB its blanking is the larger
    // of the least and the line-length register, and one clock more.
    const int blanking = readout.type == 0x80500 ? leastBlanking2592(b) : std::max(leastBlanking2592(b), lineLength) + 1;
    const int rowClocks = std::max(346 * b + 140, width / 2 + blanking);
    return {2.0 * rowClocks / c, 2.0 * (208 * b + 5) / c};
}

// The readout of one family-5 sensor: its rows (two to a line on `linePairs` sensors), the
// line time's base per vertical binning 1 to 4, the overhead of a frame in clock units and
// the lines of the margin before a frame's overhead.
struct Family5Sensor {
    std::uint32_t firstType, lastType;
    int rows;
    bool linePairs;
    double baseMs[4];
    double overheadUnits;
    int marginLines;
};

constexpr Family5Sensor kFamily5Sensors[] = {
    {0x50100, 0x50100, 1050, false, {0.03461, 0.03461, 0.03461, 0.03461}, 4.641, 200},
    {0x50101, 0x50101, 1050, true, {0.039375, 0.04906, 0.04906, 0.04906}, 4.641, 200},
    {0x50300, 0x50301, 1476, false, {0.05164, 0.05164, 0.05164, 0.05164}, 6.593, 200},
    {0x50600, 0x50601, 2224, false, {0.06836, 0.073125, 0.077965, 0.08281}, 9.875, 200},
    {0x50900, 0x50901, 2728, false, {0.09164, 0.096485, 0.101325, 0.10617}, 12.109, 200},
    {0x90600, 0x90600, 2224, true, {0.069845, 0.07945, 0.07945, 0.07945}, 9.875, 400},
};

// A long exposure's margin before its overhead, in lines.
constexpr int kLongMarginLines = 400;
constexpr double kFineUnitClocks = 0.0025;

const Family5Sensor& family5SensorOf(std::uint32_t type)
{
    for (const Family5Sensor& sensor : kFamily5Sensors)
        if (type >= sensor.firstType && type <= sensor.lastType) return sensor;
    return kFamily5Sensors[0];
}

// At 1280 x 1024 a coarse step of 0x30100 is 40 ms of 1063 fine steps; at the other sizes
// it is 1000 / 88 ms of 511 fine steps, each coarse step starting at a whole millisecond.
// The fine count counts down from a whole coarse step.
constexpr qcam::FrameSize k30100FullSize{1280, 1024};
constexpr double k30100FullCoarseMs = 40, k30100FullFineSteps = 1063;
constexpr double k30100CoarseSteps = 88, k30100FineSteps = 511;

}  // namespace

double family1ExposureMs(const Family1Readout& readout, const Family1Shutter& shutter)
{
    const double milliseconds = shutter.milliseconds;
    const Family1Mode* mode = family1ModeOf(readout);
    if (mode == nullptr)
        return readout.type == 0x10300 && readout.size == k10300StepSize ? milliseconds * k10300StepMs : milliseconds;
    const int s = readout.fastReadout ? 0 : 1;
    if (shutter.milliseconds > 0)
        return mode->fullSize && shutter.startRow == 0 ? milliseconds : milliseconds + mode->longDelayMs[s];
    const int rows = mode->rows + (readout.deep && readout.fastReadout ? mode->deepRows : 0);
    return (rows - shutter.startRow) * mode->rowMs[s] + mode->offsetMs;
}

std::uint16_t family4ShutterRegister(std::uint32_t type)
{
    return type == 0x40100 || type == 0x40101 ? 0x3012 : 9;
}

double family4ExposureMs(const Family4Readout& readout, std::uint32_t rows, std::uint32_t longMilliseconds)
{
    const RowTiming timing = rowTimingOf(readout);
    return std::max(0.0, rows * timing.rowUs - timing.offsetUs) / 1000 + longMilliseconds;
}

double family5ExposureMs(const Family5Readout& readout, const Family5Block& block)
{
    const Family5Sensor& sensor = family5SensorOf(readout.type);
    const int binning = std::clamp(readout.binning, 1, 4);
    // The slow clock doubles the line time and the fine unit.
    const double k = readout.clockMHz == 12 ? 4.0 : 2.0;
    const double lineMs = ((100 - readout.traffic) * 0.0006664 + sensor.baseMs[binning - 1]) * k;
    const double overheadMs = k * sensor.overheadUnits;
    const int lines = sensor.rows / (binning * (sensor.linePairs ? 2 : 1));
    double t = 100.0 * block.hundreds + block.remainder * k * kFineUnitClocks;
    t += std::max(0, lines - block.startLine) * lineMs;
    if (block.longExposure) t += kLongMarginLines * lineMs + overheadMs;
    else if (block.overhead) t += sensor.marginLines * lineMs + overheadMs;
    return t;
}

double type30100ExposureMs(qcam::FrameSize output, std::uint16_t coarse, std::uint16_t fine)
{
    if (output == k30100FullSize)
        return k30100FullCoarseMs * coarse + (k30100FullFineSteps - fine) * k30100FullCoarseMs / k30100FullFineSteps;
    return std::floor(coarse * 1000 / k30100CoarseSteps) + (k30100FineSteps - fine) * 1000 / (k30100FineSteps * k30100CoarseSteps);
}

}  // namespace outside::cooled
