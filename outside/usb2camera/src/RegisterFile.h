#pragma once

#include <cstdint>
#include <vector>

#include <outside/usb2/FirmwareWords.h>
#include <outside/usb2/SimulatedCamera.h>

namespace outside::usb2 {

// Sensor register addresses the simulated sensor acts on.
namespace reg {
inline constexpr std::uint16_t kModeSelect = 0x0100;  // non-zero: streaming
inline constexpr std::uint16_t kSoftwareReset = 0x0103;
inline constexpr std::uint16_t kPllPreDivider = 0x0304;
inline constexpr std::uint16_t kPllMultiplier = 0x0306;
inline constexpr std::uint16_t kSystemClockDivider = 0x0308;
inline constexpr std::uint16_t kOutputClockDivider = 0x030A;
inline constexpr std::uint16_t kFrameLength = 0x0340;
inline constexpr std::uint16_t kLineLength = 0x0342;
inline constexpr std::uint16_t kXStart = 0x0344;
inline constexpr std::uint16_t kYStart = 0x0346;
inline constexpr std::uint16_t kXEnd = 0x0348;
inline constexpr std::uint16_t kYEnd = 0x034A;
inline constexpr std::uint16_t kOutputWidth = 0x034C;
inline constexpr std::uint16_t kOutputHeight = 0x034E;
inline constexpr std::uint16_t kAltFrameLength = 0x300A;  // the 9 MP sensor's frame and line length
inline constexpr std::uint16_t kAltLineLength = 0x300C;
inline constexpr std::uint16_t kExposureRows = 0x3012;
}  // namespace reg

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
