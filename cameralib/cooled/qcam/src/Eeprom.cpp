/*
 * Interprets EEPROM bytes that the caller has already read, without any access to the camera.
 * readEepromSettings takes the layout version first and goes on only when the maker signature
 * matches. The version then decides where base gain and fine tuning lie, while the defect columns
 * depend on a tag alone. Values that are absent stay empty, so the caller keeps its defaults.
 */
#include "Eeprom.h"

#include <algorithm>

#include <qCam/CooledProtocol.h>

namespace qcam {

namespace e = protocol::eeprom;

bool hasMakerSignature(const std::array<std::uint8_t, 16>& signature)
{
    // The comparison starts at the second byte; the first one has no influence.
    return std::equal(std::begin(e::kMakerSignature), std::end(e::kMakerSignature), signature.begin() + 1);
}

int layoutVersion(const std::array<std::uint8_t, 8>& layout)
{
    return layout[6] == e::kVersionedTag ? layout[7] : 1;
}

EepromSettings readEepromSettings(const EepromBlocks& blocks)
{
    EepromSettings settings;
    settings.layoutVersion = layoutVersion(blocks.layout);
    settings.isSigned = hasMakerSignature(blocks.signature);
    if (!settings.isSigned) return settings;

    const auto& gain = blocks.gainBlock;
    const auto& fine = blocks.fineBlock;
    const auto allFF = [](const std::array<std::uint8_t, 16>& block) {
        // Four erased bytes at the start are enough to count the block as empty, even where all 16
        // would be used.
        return std::all_of(block.begin(), block.begin() + 4, [](std::uint8_t b) { return b == 0xFF; });
    };
    const int version = settings.layoutVersion;
    // In layout 1 a tag in byte 0 moves the four fine-tune bytes to 1 through 4. Byte 4 is then
    // fine tuning, so a base gain is taken only without the tag. Layouts 2 to 15 give neither
    // setting.
    if (version == 1) {
        if (gain[0] != e::kBlockTag && gain[4] != 0xFF) settings.baseGain = gain[4];
        std::array<std::uint8_t, 16> bytes{};
        if (gain[0] == e::kBlockTag) {
            std::copy(gain.begin() + 1, gain.begin() + 5, bytes.begin());
            settings.fineTune = bytes;
        } else if (!allFF(gain)) {
            std::copy(gain.begin(), gain.begin() + 4, bytes.begin());
            settings.fineTune = bytes;
        }
        settings.fineTuneCount = settings.fineTune ? 4 : 0;
    } else if (version >= 16) {
        if (gain[0] != 0xFF) settings.baseGain = gain[0];
        if (!allFF(fine)) {
            settings.fineTune = fine;
            settings.fineTuneCount = 16;
        }
    }
    if (fine[0] == e::kBlockTag) {
        std::array<std::uint32_t, 4> columns{};
        // Each column is a pair of bytes after the tag, high byte first: 0x01 0x2C is column 300.
        for (int i = 0; i < 4; ++i) columns[i] = std::uint32_t{fine[1 + 2 * i]} << 8 | fine[2 + 2 * i];
        settings.defectColumns = columns;
    }
    return settings;
}

}  // namespace qcam
