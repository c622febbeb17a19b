#pragma once

// The exposure of family 5 and 0x90600 on the wire (vendor request 0xD4): the lines of its
// frame from a start line on, whole hundreds of milliseconds and a remainder in fine units
// of its clock, with flags for the overhead of a frame and of a long exposure.

#include <cstdint>

#include <qCam/qCam.h>

namespace qcam {

// What the line time depends on.
struct Family5Readout {
    qCamType type = 0;
    int binning = 1;              // vertical binning, 1 to 4
    std::uint8_t clockMHz = 24;   // the readout clock of vendor request 0xD2: 24, or 12
    std::uint8_t traffic = 100;   // 100 - the value of vendor request 0xD3
};

struct Family5Exposure {
    bool longExposure = false;
    std::uint32_t hundreds = 0;   // hundreds of milliseconds
    std::uint32_t remainder = 0;  // fine units: 0.005 ms at 24 MHz, 0.01 ms at 12 MHz
    bool overhead = false;
    std::uint16_t startLine = 0;
};

Family5Exposure family5ExposureCommands(const Family5Readout& readout, double milliseconds);

}  // namespace qcam
