#pragma once

// Which type code a device on each transport is.

#include <cstdint>
#include <string>

#include <qCam/qCam.h>

namespace qcam {

// qCyUsb: the USB ids, and the model byte and colour flag of the EEPROM's identity block.
qCamType identifyCyUsb(std::uint16_t vendorId, std::uint16_t productId, std::uint8_t model, bool colour);
// qWinUsb: the interface-class index and the colour flag.
qCamType identifyWinUsb(int classIndex, bool colour);
// qGigE: the camera's type string, compared whole.
qCamType identifyGigE(const std::string& typeString);

}  // namespace qcam
