/*
 * Builds the list of register writes and pauses that starts the sensor, in two variants: one for
 * mode 3 and one for every other mode. buildTable fixes the order, taking front-end values from
 * frontEndValue and the readout values from a table that holds both variants side by side.
 * sensorStartTable builds both lists once and hands out references to them.
 */
#include "StartTables.h"

#include <tqvorere/Protocol2010.h>

#include <algorithm>
#include <iterator>

namespace tqvorere2010 {

namespace {

// The analog front end: registers 0 to 239 except 111 and the bank register.
constexpr std::uint32_t kFrontEndStart[] = {0x5403C, 0x2A00B, 0x20000, 0x40, 0x35001};
constexpr std::uint32_t kTimingRegister24 = 11853836;
constexpr std::uint32_t kTimingRegister24ModeThree = 12705804;
constexpr std::uint8_t kFrontEndSkipped = 111;
// Registers of the front end whose values differ in the mode-3 programme.
constexpr std::uint8_t kModeThreeFrontEnd[] = {
    36, 48, 60, 72, 84, 96, 112, 145, 146, 147, 148, 154, 155, 156, 162, 163, 164, 169, 170, 171,
    172, 178, 179, 180, 186, 187, 188, 193, 194, 195, 196, 202, 203, 204, 220, 228, 236};
constexpr std::uint32_t kModeThreeFrontEndBits = 0x000F0F;

std::uint32_t frontEndValue(std::uint8_t address, bool modeThree)
{
    if (address < std::size(kFrontEndStart)) return kFrontEndStart[address];
    if (address == 24) return modeThree ? kTimingRegister24ModeThree : kTimingRegister24;
    // Address 5 gives 0x120920; from address 86 on the sum passes 24 bits and the mask cuts it.
    const std::uint32_t value = (0x35001u + address * 0x2F1D3u) & 0xFFFFFFu;
    const bool differs = std::find(std::begin(kModeThreeFrontEnd), std::end(kModeThreeFrontEnd), address)
                         != std::end(kModeThreeFrontEnd);
    // Flips bits 0 to 3 and 8 to 11: at address 36, 0x6D51AD becomes 0x6D5EA2 in mode 3.
    return modeThree && differs ? value ^ kModeThreeFrontEndBits : value;
}

// Both values share a row, so the two lists write the same registers in the same order; only 34,
// 53, 55, 81 and 82 differ.
struct Configuration {
    std::uint8_t address;
    std::uint32_t value;
    std::uint32_t modeThreeValue;
};

// The readout configuration: registers 2 to 113.
constexpr Configuration kConfiguration[] = {
    {2, 64, 64}, {3, 4, 4}, {4, 0x100, 0x100}, {5, 0x31, 0x31}, {6, 0x1F, 0x1F}, {7, 0x2, 0x2},
    {8, 0x9A, 0x9A}, {9, 0x440, 0x440}, {10, 0x11, 0x11}, {11, 0x7, 0x7}, {12, 0x300, 0x300},
    {13, 0x28, 0x28}, {14, 0x1, 0x1}, {15, 0x8000, 0x8000}, {27, 0x200000, 0x200000}, {30, 0x6, 0x6},
    {34, 127310, 127518}, {35, 0x40, 0x40}, {36, 0x1C, 0x1C}, {37, 0x3, 0x3}, {38, 0x200, 0x200},
    {49, 4097, 4097}, {51, 2049, 2049}, {53, 4681, 32767}, {54, 32, 32}, {55, 256, 259},
    {60, 0x80, 0x80}, {61, 0x80, 0x80}, {62, 0x80, 0x80}, {63, 0x80, 0x80}, {64, 0x10, 0x10},
    {70, 0x5, 0x5}, {71, 0x14, 0x14}, {72, 0xC8, 0xC8}, {81, 0x1E00, 0x2100}, {82, 0x1E00, 0x2100},
    {90, 0x1, 0x1}, {91, 0x0, 0x0}, {92, 0x3FF, 0x3FF}, {100, 0x4, 0x4}, {101, 958640, 958640},
    {105, 0x22, 0x22}, {106, 0x7, 0x7}, {110, 0x1, 0x1}, {112, 0x3, 0x3}, {113, 0x1, 0x1},
};

std::vector<StartStep> buildTable(bool modeThree)
{
    std::vector<StartStep> table = {{kRegisterBank, 0}, {16, 1}, {0, 4}, {kRegisterBank, 1}};
    for (int address = 0; address < 240; ++address) {
        // A write to the bank register inside this run could move the rest of it to another bank.
        if (address == kFrontEndSkipped || address == kRegisterBank) continue;
        table.push_back({static_cast<std::uint16_t>(address), frontEndValue(static_cast<std::uint8_t>(address), modeThree)});
    }
    // The configuration reuses addresses of the front end, so bank 0 has to be selected again
    // before it.
    table.insert(table.end(), {{kRegisterBank, 0}, {21, 1}, {kStartTablePause, 1}});
    for (const Configuration& entry : kConfiguration)
        table.push_back({entry.address, modeThree ? entry.modeThreeValue : entry.value});
    table.insert(table.end(), {{32, 1}, {17, 1}, {kRegisterFrameSync, 1}, {kStartTablePause, 16}, {kRegisterFrameSync, 0}, {21, 1}});
    return table;
}

}  // namespace

const std::vector<StartStep>& sensorStartTable(int mode)
{
    // Both lists are built on the first call, by one thread while others wait, and are never
    // changed afterwards, so callers may keep the reference.
    static const std::vector<StartStep> common = buildTable(false);
    static const std::vector<StartStep> modeThree = buildTable(true);
    return mode == 3 ? modeThree : common;
}

}  // namespace tqvorere2010
