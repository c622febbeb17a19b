#pragma once

// The family-1 exposure on the wire: a start row (interrupt command 0x05) and whole
// milliseconds (interrupt command 0x04). A short exposure is the readout of the rows from
// the start row on; a long one starts at a fixed row and adds the milliseconds; single
// frames and exposures above 1000 ms at the full sizes take the whole exposure in
// milliseconds from row 0.

#include <cstdint>

#include <qCam/ModelTables.h>

namespace qcam {

struct Family1Exposure {
    std::uint16_t startRow = 0;
    std::uint32_t milliseconds = 0;
};

// What the row timing depends on: the type, the output size, the readout speed code (10,
// 20, 30) and the depth code.
struct Family1Readout {
    qCamType type = 0;
    FrameSize size;
    std::uint8_t speed = 10;
    std::uint8_t depth = kDepth8;
};

// The commands for an exposure of `milliseconds` in live frames (`continuous`) or a single one.
Family1Exposure family1ExposureCommands(const Family1Readout& readout, double milliseconds, bool continuous);
// The whole milliseconds of the 24-bit exposure fields of families 1 and 2: rounded, and
// within what the field holds.
std::uint32_t wholeMilliseconds(double milliseconds);

}  // namespace qcam
