#pragma once

// The gain programs of the cameras whose gain is a set of sensor registers, as qCam writes
// them and a camera keeps them: the registers, in the order they are written, and the values
// that a gain of 0 to 100 gives them. Each transport carries them its own way (8- or 16-bit
// register writes, the wide register write of family A, request frames on raw Ethernet).

#include <cstdint>
#include <vector>

#include <qCam/qCam.h>

namespace qcam {

struct SensorRegister {
    std::uint16_t address;
    std::uint32_t value;
    bool operator==(const SensorRegister& other) const { return address == other.address && value == other.value; }
};

// Empty for a type whose gain is no register program (families 1, 2 and 5, 0x90600,
// 0x60800, 0x80201, 0x81400 and 0xB1604). `binning`: the vertical binning, which the gain
// code of 0x40501 depends on.
std::vector<SensorRegister> gainRegisters(qCamType type, int gain, int binning);

}  // namespace qcam
