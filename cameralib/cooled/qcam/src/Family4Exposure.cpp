/*
 * Turns an exposure in milliseconds into shutter rows and a long part. family4Shutter derives the
 * row time, an offset and the row limit from the readout settings; family4ExposureCommands divides
 * the exposure by that row time and hands what the rows cannot cover to the long part. Nothing is
 * kept between calls, so a changed readout setting needs a new calculation.
 */
#include "Family4Exposure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qcam {

namespace {

constexpr double kUsbRowLimit = 15000;
constexpr double kRowLimit40100 = 65000;
constexpr double kGigERowLimit = 65535;

double pixelClockMHz(std::uint8_t speed)
{
    return speed == 10 ? 48.0 : speed == 20 ? 24.0 : 12.0;
}

// The 2592 x 1944 sensor's horizontal blanking by binning.
int blanking2592(int binning)
{
    return binning == 4 ? 1458 : binning == 2 ? 776 : 450;
}

struct Family4Shutter {
    double rowTimeUs;
    double offsetUs;   // added to the exposure before the rows are counted
    double rowLimit;   // the most rows
    bool longPart;     // the exposure beyond the row limit goes to the long part (USB)
};

Family4Shutter family4Shutter(const Family4Readout& readout)
{
    const qCamType type = readout.type;
    const double c = pixelClockMHz(readout.speed);
    const int lineLength = static_cast<int>(readout.lineLength);
    const int width = static_cast<int>(readout.width);
    const int binning = readout.binning;
    // Units over MHz give microseconds: a line length of 2550 at 48 MHz is 53.125 us, so 10 ms
    // become 188 rows.
    if (type == 0x40100 || type == 0x40101) return {lineLength / c, 0, kRowLimit40100, true};
    if (type == 0x40110) return {(width - 1 + lineLength + 226) / c, 180 / c, kUsbRowLimit, true};
    if (type == 0x40300) {
        const int h = binning == 3 ? 999 : binning == 2 ? 673 : 331;
        const int s = binning == 3 ? 14 : binning == 2 ? 22 : 38;
        return {(lineLength + width + s + h) / c, h / c - 132 / c, kUsbRowLimit, true};
    }
    if (type == 0x80500 || type == 0x80501) {
        // A pixel clock of 100 MHz; the camera has no traffic setting.
        const int lineUnits = std::max(346 * binning + 140, width / 2 + blanking2592(binning));
        return {lineUnits * 0.02, 2 * (208 * binning + 5) * 0.01, kGigERowLimit, false};
    }
    // Units here are pairs of clocks, hence the 2.0 below. Width 2592, binning 1 and line length
    // 900 give 1296 + 900 + 1 = 2197 units, or 91.5 us at 48 MHz; a line length below the blanking
    // no longer shortens the row.
    const int lineUnits = std::max(346 * binning + 140, width / 2 + std::max(blanking2592(binning), lineLength) + 1);
    return {2.0 * lineUnits / c, 2.0 * (208 * binning + 5) / c, kUsbRowLimit, true};
}

}  // namespace

std::uint16_t family4ShutterRegister(qCamType type)
{
    return type == 0x40100 || type == 0x40101 ? 0x3012 : 9;
}

Family4Exposure family4ExposureCommands(const Family4Readout& readout, double milliseconds)
{
    const Family4Shutter shutter = family4Shutter(readout);
    const double t = std::max(0.0, milliseconds);
    const double rows = std::trunc((t * 1000 + shutter.offsetUs) / shutter.rowTimeUs);
    if (!shutter.longPart) return {static_cast<std::uint32_t>(std::min(rows, shutter.rowLimit)), 0};
    // The longest exposure the rows reach alone. With 53.125 us rows and a limit of 65000 it is
    // 3453.125 ms, so 5000 ms is sent as 65000 rows plus 1546 ms, the fraction being dropped.
    const double longest = (shutter.rowTimeUs * shutter.rowLimit - shutter.offsetUs) / 1000.0;
    // An exposure of 0 still gets one row here, while the rows-only path above has no such floor.
    if (t <= longest) return {static_cast<std::uint32_t>(std::max(1.0, rows)), 0};
    const double longPart = std::min(std::trunc(t - longest), double(UINT32_MAX));
    return {static_cast<std::uint32_t>(shutter.rowLimit), static_cast<std::uint32_t>(longPart)};
}

}  // namespace qcam
