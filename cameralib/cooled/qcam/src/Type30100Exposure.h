#pragma once

// The exposure of type 0x30100 in its sensor registers: a coarse count (registers 6 and 7)
// and a fine count below it (registers 8 and 9) that counts down from a full coarse step.

#include <cstdint>

#include <qCam/ModelTables.h>

namespace qcam {

struct Type30100Exposure {
    std::uint16_t coarse = 0;
    std::uint16_t fine = 0;
};

Type30100Exposure type30100ExposureCommands(FrameSize output, double milliseconds);

}  // namespace qcam
