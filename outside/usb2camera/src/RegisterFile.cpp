/*
 * Keeps the sensor's registers in one flat table indexed by address. Construction and a software
 * reset both go through powerOn, which rebuilds the table from the model's size and the current
 * chip identity. Writes by request are traced, while poke changes the table without a trace.
 */
#include "RegisterFile.h"

#include "BoundedTrace.h"

namespace outside::usb2 {

namespace {

// A running demo writes exposure every frame; keep the trace bounded.
constexpr std::size_t kMaxTraceEntries = 1u << 20;

}  // namespace

// The table has 65536 entries, one for each 16-bit address, so indexing needs no range check.
RegisterFile::RegisterFile(const ModelFirmware& model) : model(model), chipId(model.chipId), values(0x10000, 0)
{
    powerOn();
}

void RegisterFile::powerOn()
{
    std::fill(values.begin(), values.end(), 0);
    const auto width = static_cast<std::uint16_t>(model.fullWidth);
    const auto height = static_cast<std::uint16_t>(model.fullHeight);
    // Window ends are inclusive, hence the minus one: a width of 4000 gives columns 0 to 3999.
    const struct {
        std::uint16_t address;
        std::uint16_t value;
    } resetValues[] = {
        {kRegisterChipId, chipId},
        {reg::kXStart, 0},
        {reg::kYStart, 0},
        {reg::kXEnd, static_cast<std::uint16_t>(width - 1)},
        {reg::kYEnd, static_cast<std::uint16_t>(height - 1)},
        {reg::kOutputWidth, width},
        {reg::kOutputHeight, height},
        {reg::kLineLength, static_cast<std::uint16_t>(width * 2)},
        {reg::kFrameLength, static_cast<std::uint16_t>(height + 100)},
        {reg::kExposureRows, 100},
    };
    for (const auto& entry : resetValues) values[entry.address] = entry.value;
}

void RegisterFile::poke(std::uint16_t address, std::uint16_t value)
{
    // Kept outside the table as well, since powerOn refills the table from this copy.
    if (address == kRegisterChipId) chipId = value;
    values[address] = value;
}

void RegisterFile::write(std::uint16_t address, std::uint16_t value)
{
    // Traced before the checks below, so ignored identity writes and resets also show up.
    appendToTrace(writes, RegisterWrite{address, value}, kMaxTraceEntries);
    if (address == kRegisterChipId) return;
    if (address == reg::kSoftwareReset && value != 0) {
        powerOn();
        return;
    }
    values[address] = value;
}

}  // namespace outside::usb2
