#pragma once

// What the open step takes from a camera's EEPROM blocks.

#include <array>
#include <cstdint>
#include <optional>

namespace qcam {

struct EepromBlocks {
    std::array<std::uint8_t, 8> layout{};      // address 8
    std::array<std::uint8_t, 16> signature{};  // address 0x30
    std::array<std::uint8_t, 16> gainBlock{};  // address 0x40
    std::array<std::uint8_t, 16> fineBlock{};  // address 0x50
};

struct EepromSettings {
    bool isSigned = false;
    int layoutVersion = 1;
    std::optional<std::uint8_t> baseGain;
    // Fine-tune bytes to overlay from the first on (4 or 16 of them), when any.
    std::optional<std::array<std::uint8_t, 16>> fineTune;
    int fineTuneCount = 0;
    // The first defect column of the groups for binning 1, 2, 3 and 4, when any.
    std::optional<std::array<std::uint32_t, 4>> defectColumns;
};

// Only a signed EEPROM gives settings; an unsigned one gives its layout version alone.
EepromSettings readEepromSettings(const EepromBlocks& blocks);
bool hasMakerSignature(const std::array<std::uint8_t, 16>& signature);
int layoutVersion(const std::array<std::uint8_t, 8>& layout);

}  // namespace qcam
