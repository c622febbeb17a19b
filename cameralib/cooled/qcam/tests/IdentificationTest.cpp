/*
 * Checks how USB ids, a WinUSB class or a GigE type string become a camera type code, and how raw
 * EEPROM blocks become settings. The identify functions answer 0 where nothing matches, so near
 * misses stand beside the hits. The EEPROM cases start from signedBlocks, overwrite a few bytes
 * and compare what readEepromSettings finds under each layout version.
 */
#include <gtest/gtest.h>

#include "Eeprom.h"
#include "Identification.h"

namespace qcam {
namespace {

TEST(Identification, CyUsbProductsAndModelBytes)
{
    // Model byte and flag both count: under the same ids, byte 6 gives 0x40101 or 0x40100
    // depending on the flag, and byte 9 gives 0.
    EXPECT_EQ(identifyCyUsb(0xF1A7, 0x0921, 6, false), 0x40101u);
    EXPECT_EQ(identifyCyUsb(0xF1A7, 0x0921, 6, true), 0x40100u);
    EXPECT_EQ(identifyCyUsb(0xF1A7, 0x0921, 5, false), 0x40501u);
    EXPECT_EQ(identifyCyUsb(0xF1A7, 0x0921, 9, true), 0u);
    EXPECT_EQ(identifyCyUsb(0xF1A7, 0xF10A, 2, true), 0xB1600u);
    EXPECT_EQ(identifyCyUsb(0xF1A7, 0xF10A, 1, false), 0xC1600u);
    EXPECT_EQ(identifyCyUsb(0xF1A7, 0xF10A, 2, false), 0xC1000u);
    EXPECT_EQ(identifyCyUsb(0xF1A7, 0xF10A, 7, false), 0xB1601u);
    EXPECT_EQ(identifyCyUsb(0xF1A7, 0xF00A, 0, true), 0x90600u);
    EXPECT_EQ(identifyCyUsb(0x04B4, 0xF008, 0, true), 0u);
    EXPECT_EQ(identifyCyUsb(0xF1A7, 0x1234, 0, true), 0u);
}

TEST(Identification, WinUsbClassesAndGigETypeStrings)
{
    EXPECT_EQ(identifyWinUsb(2, false), 0x10111u);
    EXPECT_EQ(identifyWinUsb(7, true), 0x20104u);
    EXPECT_EQ(identifyWinUsb(16, true), 0x20108u);
    EXPECT_EQ(identifyWinUsb(17, true), 0u);
    EXPECT_EQ(identifyWinUsb(-1, true), 0u);
    EXPECT_EQ(identifyGigE("Tolv-1"), 0x60100u);
    EXPECT_EQ(identifyGigE("Tolv-10"), 0u);  // a string that only begins with a name
    EXPECT_EQ(identifyGigE("Gira-Series"), 0x80500u);
    EXPECT_EQ(identifyGigE(""), 0u);
}

// Version 1 has no mark: its layout block stays all 0xFF, and the reader must still take it as
// version 1. Other versions put 0x76 in byte 6 and their number in byte 7.
EepromBlocks signedBlocks(int version)
{
    EepromBlocks blocks;
    blocks.layout.fill(0xFF);
    if (version != 1) {
        blocks.layout[6] = 0x76;
        blocks.layout[7] = static_cast<std::uint8_t>(version);
    }
    blocks.signature = {0, 'N', 'R', 'V'};
    blocks.gainBlock.fill(0xFF);
    blocks.fineBlock.fill(0xFF);
    return blocks;
}

TEST(Eeprom, LayoutVersionsDecideWhereGainAndFineTuneLie)
{
    EepromBlocks v1 = signedBlocks(1);
    // Version 1 keeps four fine-tune bytes first and the base gain, 40, in byte 4.
    v1.gainBlock = {0x10, 0x11, 0x12, 0x13, 40};
    EepromSettings settings = readEepromSettings(v1);
    EXPECT_TRUE(settings.isSigned);
    EXPECT_EQ(settings.baseGain, std::optional<std::uint8_t>(40));
    ASSERT_TRUE(settings.fineTune);
    EXPECT_EQ(settings.fineTuneCount, 4);
    EXPECT_EQ((*settings.fineTune)[3], 0x13);

    EepromBlocks tagged = signedBlocks(1);
    // A leading 0x69 shifts the fine-tune bytes to 1 to 4; the 50 behind them must not be reported
    // as a gain.
    tagged.gainBlock = {0x69, 0x21, 0x22, 0x23, 0x24, 50};
    settings = readEepromSettings(tagged);
    EXPECT_FALSE(settings.baseGain);  // the tag replaces the base gain
    EXPECT_EQ((*settings.fineTune)[0], 0x21);
    EXPECT_EQ((*settings.fineTune)[3], 0x24);

    EepromBlocks v16 = signedBlocks(16);
    v16.gainBlock[0] = 33;
    // Read as defect columns, the bytes after 0x69 are big-endian pairs: 0x00 0x64 is 100, 0x00
    // 0x32 is 50. Read as fine-tune, all 16 bytes count, the 0x69 included.
    v16.fineBlock = {0x69, 0x00, 0x64, 0x00, 0x32, 0xFF, 0xFF, 0xFF, 0xFF, 9, 10, 11, 12, 13, 14, 15};
    settings = readEepromSettings(v16);
    EXPECT_EQ(settings.layoutVersion, 16);
    EXPECT_EQ(settings.baseGain, std::optional<std::uint8_t>(33));
    EXPECT_EQ(settings.fineTuneCount, 16);  // the block at 0x50 is fine-tune and defect columns at once
    EXPECT_EQ((*settings.fineTune)[15], 15);
    ASSERT_TRUE(settings.defectColumns);
    EXPECT_EQ((*settings.defectColumns)[0], 100u);
    EXPECT_EQ((*settings.defectColumns)[1], 50u);
    EXPECT_EQ((*settings.defectColumns)[2], 0xFFFFu);

    EepromBlocks v5 = signedBlocks(5);
    v5.gainBlock[0] = 33;
    settings = readEepromSettings(v5);
    EXPECT_FALSE(settings.baseGain);
    EXPECT_FALSE(settings.fineTune);

    // Only the signature differs from v16, so its absence alone must suppress every setting.
    EepromBlocks unsigned16 = v16;
    unsigned16.signature = {};
    settings = readEepromSettings(unsigned16);
    EXPECT_FALSE(settings.isSigned);
    EXPECT_FALSE(settings.baseGain || settings.fineTune || settings.defectColumns);
}

}  // namespace
}  // namespace qcam
