#pragma once

// The exposure of the family-4 sensors on the wire: a row count in the sensor's shutter
// register, each row one row time of its readout, and on USB, beyond the longest row
// count, a long part in whole milliseconds (vendor request 0xC1). The 2592 x 1944 sensor
// of the GigE types 0x80500 and 0x80501 takes rows alone, at a pixel clock of its own.

#include <cstdint>

#include <qCam/qCam.h>

namespace qcam {

// What the row time depends on.
struct Family4Readout {
    qCamType type = 0;
    std::uint8_t speed = 10;    // readout speed code 10, 20 or 30: a pixel clock of 48, 24 or 12 MHz
    std::uint32_t lineLength = 0;  // the line-length (USB traffic) value of the sensor
    std::uint32_t width = 0;    // output columns; 0x40110: the columns read out
    int binning = 1;
};

struct Family4Exposure {
    std::uint32_t rows = 0;
    std::uint32_t longMilliseconds = 0;
};

// The register that takes the shutter rows.
std::uint16_t family4ShutterRegister(qCamType type);
// The shutter rows and long part of an exposure of `milliseconds`.
Family4Exposure family4ExposureCommands(const Family4Readout& readout, double milliseconds);

}  // namespace qcam
