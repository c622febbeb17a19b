#pragma once

#include <cstdint>
#include <vector>

#include <outside/usb2/SimulatedCamera.h>

namespace outside::usb2 {

// The sensor's 16-bit registers with the trace of writes received. Not locked: the
// firmware that owns it serialises access.
class RegisterFile {
public:
    explicit RegisterFile(const ModelFirmware& model);

    // Reset values: chip identity, full-frame window and output size, a nominal timing.
    void powerOn();
    std::uint16_t read(std::uint16_t address) const { return values[address]; }
    // A write by request: traced; a software reset restores the reset values; the chip
    // identity is read-only.
    void write(std::uint16_t address, std::uint16_t value);
    // Direct access. Poking the chip identity gives the camera another sensor: the value
    // survives resets and power-ups.
    void poke(std::uint16_t address, std::uint16_t value);

    const std::vector<RegisterWrite>& trace() const { return writes; }
    void clearTrace() { writes.clear(); }

private:
    const ModelFirmware& model;
    std::uint16_t chipId;
    std::vector<std::uint16_t> values;
    std::vector<RegisterWrite> writes;
};

}  // namespace outside::usb2
