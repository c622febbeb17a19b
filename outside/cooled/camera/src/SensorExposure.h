#pragma once

// The exposure a simulated cooled camera's sensor runs, worked out from what its commands
// and registers hold by the readout timing of the camera's own data sheet: a host that
// programs the wrong timing gets the wrong exposure.

#include <cstdint>

#include <qCam/ModelTables.h>

namespace outside::cooled {

// Family 1: the start row (interrupt command 0x05) and the whole milliseconds (0x04).
struct Family1Shutter {
    std::uint16_t startRow = 0;
    std::uint32_t milliseconds = 0;
};

// What the family-1 row timing depends on: the output size and readout speed of the
// setting block, and whether the sensor reads 16-bit samples.
struct Family1Readout {
    std::uint32_t type = 0;
    qcam::FrameSize size;
    bool fastReadout = true;
    bool deep = false;
};

double family1ExposureMs(const Family1Readout& readout, const Family1Shutter& shutter);

// Family 4, and the 2592 x 1944 sensor of the GigE type 0x80500.
struct Family4Readout {
    std::uint32_t type = 0;
    double pixelClockMHz = 48;
    std::uint32_t lineLength = 0;  // the line-length register, 0 where there is none
    std::uint32_t width = 0;       // output columns; 0x40110: the columns read out
    int binning = 1;
};

// The register that holds the shutter rows.
std::uint16_t family4ShutterRegister(std::uint32_t type);
// `rows` of the shutter register, and the long part of vendor request 0xC1 (USB only).
double family4ExposureMs(const Family4Readout& readout, std::uint32_t rows, std::uint32_t longMilliseconds);

// Family 5 and 0x90600: the 13-byte block of vendor request 0xD4.
struct Family5Block {
    bool longExposure = false;
    std::uint32_t hundreds = 0;   // hundreds of milliseconds
    std::uint32_t remainder = 0;  // fine units of the readout clock
    bool overhead = false;
    std::uint16_t startLine = 0;
};

// What the family-5 line time depends on: the vertical binning, the readout clock of
// vendor request 0xD2 and the USB traffic (100 - vendor request 0xD3).
struct Family5Readout {
    std::uint32_t type = 0;
    int binning = 1;
    std::uint8_t clockMHz = 24;
    std::uint8_t traffic = 100;
};

double family5ExposureMs(const Family5Readout& readout, const Family5Block& block);

// 0x30100: the coarse count of registers 6 and 7, the fine count of registers 8 and 9.
double type30100ExposureMs(qcam::FrameSize output, std::uint16_t coarse, std::uint16_t fine);

}  // namespace outside::cooled
