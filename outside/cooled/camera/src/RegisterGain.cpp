#include "RegisterGain.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace outside::cooled {

namespace {

using Registers = std::map<std::uint16_t, std::uint32_t>;
// The gain a code means to the sensor; nothing for a code that no gain writes.
using Reading = std::optional<int>;

constexpr int kTopGain = 100;

std::optional<std::uint32_t> held(const Registers& registers, std::uint16_t address)
{
    const auto found = registers.find(address);
    if (found == registers.end()) return std::nullopt;
    return found->second;
}

// The value all these registers hold; nothing while they differ.
std::optional<std::uint32_t> heldByAll(const Registers& registers, std::initializer_list<std::uint16_t> addresses)
{
    const std::optional<std::uint32_t> first = held(registers, *addresses.begin());
    for (std::uint16_t address : addresses)
        if (held(registers, address) != first) return std::nullopt;
    return first;
}

// A value kept as two 8-bit registers.
std::optional<std::uint32_t> heldAsBytes(const Registers& registers, std::uint16_t low, std::uint16_t high)
{
    const auto lowByte = held(registers, low), highByte = held(registers, high);
    if (!lowByte || !highByte || *lowByte > 0xFF || *highByte > 0xFF) return std::nullopt;
    return *lowByte | *highByte << 8;
}

Reading withinRange(long gain)
{
    if (gain < 0 || gain > kTopGain) return std::nullopt;
    return static_cast<int>(gain);
}

// A code that grows by `slope` per gain step from `offset` at gain 0.
Reading onLine(std::optional<std::uint32_t> code, long slope, long offset)
{
    if (!code) return std::nullopt;
    const long above = static_cast<long>(*code) - offset;
    if (above < 0 || above % slope != 0) return std::nullopt;
    return withinRange(above / slope);
}

// 0x40100, 0x40101: an analogue factor, chosen by the range register 0x30B0 and the pair
// register 0x3EE4, times a digital gain of 1 to 4 in 32nds (0x305A, 0x305C, 0x3056, 0x3058).
// The total g x 3980 / 10267 + 1.0348 is cut down to that product, by less than a 32nd of
// the factor.
Reading read40100(const Registers& registers, std::uint32_t, int)
{
    struct Factor {
        std::uint32_t range, pair;
        double factor;
    };
    static constexpr Factor kFactors[] = {{0x5330, 0xD308, 10},  {0x5330, 0xD208, 8}, {0x5320, 0xD308, 5},
                                          {0x5320, 0xD208, 4},   {0x5310, 0xD308, 2.5}, {0x5310, 0xD208, 2},
                                          {0x5300, 0xD308, 1.25}, {0x5300, 0xD208, 1}};
    const auto range = held(registers, 0x30B0), pair = held(registers, 0x3EE4);
    const auto digital = heldByAll(registers, {0x305A, 0x305C, 0x3056, 0x3058});
    const Factor* factor = std::find_if(std::begin(kFactors), std::end(kFactors),
                                        [&](const Factor& f) { return range == f.range && pair == f.pair; });
    if (factor == std::end(kFactors) || !digital || *digital < 32 || *digital >= 4 * 32) return std::nullopt;
    const double total = factor->factor * *digital / 32;
    const auto gain = static_cast<long>(std::ceil((total - 1.0348) * 10267 / 3980 - 1e-9));
    if (gain * 3980.0 / 10267 + 1.0348 - total >= factor->factor / 32) return std::nullopt;
    return withinRange(gain);
}

// 0x40110: register 0x35 holds step g x 35 / 100 (cut) of the gain: step + 4 for steps
// below 28, 0x51 + (step - 28) from 28 to 35.
Reading read40110(const Registers& registers, std::uint32_t, int)
{
    const auto code = held(registers, 0x35);
    if (!code) return std::nullopt;
    long step = -1;
    const long value = static_cast<long>(*code);
    if (value >= 4 && value < 4 + 28) step = value - 4;
    if (value >= 0x51 && value <= 0x51 + 7) step = 28 + (value - 0x51);
    if (step < 0) return std::nullopt;
    return withinRange((step * 100 + 34) / 35);  // the least gain of the step
}

// The colour gain registers 0x2B to 0x2E of the 2048 x 1536 and 2592 x 1944 sensors:
// (multiplier bit + 4 x digital gain) x 64 + analogue value. Gains below
// `firstMultiplied` take value g + `offsetBelow` without the multiplier; from there the
// value is g - `offsetAbove` with it, up to the value 32; each digital step above adds 2.
struct ColourGainSteps {
    int offsetBelow, firstMultiplied, offsetAbove;
};

struct ColourGain {
    long value, multiplier, digital;
};

std::optional<ColourGain> colourGainHeld(const Registers& registers)
{
    const auto code = heldByAll(registers, {0x2B, 0x2C, 0x2D, 0x2E});
    if (!code || (*code / 64) % 4 > 1) return std::nullopt;
    return ColourGain{static_cast<long>(*code % 64), static_cast<long>(*code / 64 % 4), static_cast<long>(*code / 256)};
}

Reading colourGainOf(const ColourGain& code, const ColourGainSteps& steps)
{
    constexpr long kTopValue = 32;
    const long firstDigitalGain = kTopValue + steps.offsetAbove;
    if (code.multiplier == 0) {
        const long gain = code.value - steps.offsetBelow;
        return code.digital == 0 && gain < steps.firstMultiplied ? withinRange(gain) : std::nullopt;
    }
    if (code.digital == 0) {
        const long gain = code.value + steps.offsetAbove;
        return gain >= steps.firstMultiplied && gain <= firstDigitalGain ? withinRange(gain) : std::nullopt;
    }
    return code.value == kTopValue ? withinRange(firstDigitalGain + 2 * code.digital) : std::nullopt;
}

Reading read40300(const Registers& registers, std::uint32_t, int)
{
    const auto code = colourGainHeld(registers);
    return code ? colourGainOf(*code, {8, 25, 8}) : std::nullopt;
}

// 0x40501 binned 2 x 2 holds 2 x digital + 8, binned 4 x 4 3 x digital + 16.
std::optional<long> unbinnedDigital(std::uint32_t type, int binning, long digital)
{
    struct Binned {
        int binning;
        long slope, offset;
    };
    static constexpr Binned kBinned[] = {{2, 2, 8}, {4, 3, 16}};
    for (const Binned& b : kBinned) {
        if (type != 0x40501 || binning != b.binning) continue;
        if (digital < b.offset || (digital - b.offset) % b.slope != 0) return std::nullopt;
        return (digital - b.offset) / b.slope;
    }
    return digital;
}

// The 2592 x 1944 sensor; register 0x3E is 7 without the multiplier, 0x87 with it.
Reading read2592(const Registers& registers, std::uint32_t type, int binning)
{
    auto code = colourGainHeld(registers);
    if (!code || held(registers, 0x3E) != (code->multiplier == 0 ? 7u : 0x87u)) return std::nullopt;
    const std::optional<long> digital = unbinnedDigital(type, binning, code->digital);
    if (!digital) return std::nullopt;
    code->digital = *digital;
    return colourGainOf(*code, {12, 21, 4});
}

// 0x30100: v in 0x1C (low byte) and 0x1D (high byte) falls from 4096 by 3584 / 50 a gain
// step (cut) over gains 0 to 50 with 0x1E = 0, and again over 51 to 100 with 0x1E = 0x3F.
Reading read30100(const Registers& registers, std::uint32_t, int)
{
    const auto value = heldAsBytes(registers, 0x1C, 0x1D);
    const auto extra = held(registers, 0x1E);
    if (!value || !extra || *value > 4096) return std::nullopt;
    const long fall = 4096 - static_cast<long>(*value);
    const long steps = (fall * 50 + 3583) / 3584;
    if (steps * 3584 / 50 != fall || steps > 50) return std::nullopt;
    if (*extra == 0) return withinRange(steps);
    if (*extra == 0x3F && steps > 0) return withinRange(50 + steps);
    return std::nullopt;
}

// 0x30600, 0x30601, 0x80600: 2g in 0x301F (low byte) and 0x3020 (high byte).
Reading readDoubled(const Registers& registers, std::uint32_t, int)
{
    return onLine(heldAsBytes(registers, 0x301F, 0x3020), 2, 0);
}

// v = 2048 x (1 - 10^(-k g / 100)), cut, in registers 9 (low byte) and 10 (high byte): the
// sensor amplifies by 2048 / (2048 - v), 10^(k g / 100) before the cut.
Reading readDecibels(const Registers& registers, double k)
{
    const auto value = heldAsBytes(registers, 9, 10);
    if (!value || *value >= 2047) return std::nullopt;
    // The gains whose value cuts to v: from the gain of v up to, not including, that of v + 1.
    const double from = 100 / k * std::log10(2048.0 / (2048 - *value));
    const double to = 100 / k * std::log10(2048.0 / (2047 - *value));
    const auto gain = static_cast<long>(std::ceil(from - 1e-9));
    return gain < to ? withinRange(gain) : std::nullopt;
}

Reading readDecibelsOf31200(const Registers& registers, std::uint32_t, int)
{
    return readDecibels(registers, 1.0);
}

Reading readDecibelsOf60100(const Registers& registers, std::uint32_t, int)
{
    return readDecibels(registers, 1.35);
}

// Family A: register 5 = (g + 60) x 5 for 0xA0500, g x 7 + 100 for the others.
Reading readFamilyA(const Registers& registers, std::uint32_t type, int)
{
    const auto code = held(registers, 5);
    return type == 0xA0500 ? onLine(code, 5, 300) : onLine(code, 7, 100);
}

// Families B and C: register 0x52 = 3g + 160 for 0xB1600, 3g + 220 for the others;
// register 0x42 = 0x40 while that is below 256, else 0.
Reading readFamilyBOrC(const Registers& registers, std::uint32_t type, int)
{
    const auto code = held(registers, 0x52);
    if (!code || held(registers, 0x42) != (*code < 256 ? 0x40u : 0u)) return std::nullopt;
    return onLine(code, 3, type == 0xB1600 ? 160 : 220);
}

struct GainReader {
    std::uint32_t type;
    std::uint16_t firstWritten;  // the sensor runs at gain 0 until its gain program writes this
    Reading (*read)(const Registers&, std::uint32_t type, int binning);
};

constexpr GainReader kGainReaders[] = {
    {0x40100, 0x305A, read40100},         {0x40101, 0x305A, read40100},         {0x40110, 0x35, read40110},
    {0x40300, 0x2B, read40300},           {0x40500, 0x2B, read2592},            {0x40501, 0x2B, read2592},
    {0x80500, 0x2B, read2592},            {0x30100, 0x1C, read30100},           {0x30600, 0x301F, readDoubled},
    {0x30601, 0x301F, readDoubled},       {0x80600, 0x301F, readDoubled},       {0x31200, 9, readDecibelsOf31200},
    {0x32000, 9, readDecibelsOf31200},    {0x60100, 9, readDecibelsOf60100},    {0x60500, 9, readDecibelsOf60100},
    {0xA0500, 5, readFamilyA},            {0xA0600, 5, readFamilyA},            {0xA0601, 5, readFamilyA},
    {0xB1600, 0x52, readFamilyBOrC},      {0xB1601, 0x52, readFamilyBOrC},      {0xC1600, 0x52, readFamilyBOrC},
    {0xC1000, 0x52, readFamilyBOrC},
};

}  // namespace

std::optional<int> gainHeldBy(std::uint32_t type, int binning, const Registers& registers)
{
    const GainReader* reader = std::find_if(std::begin(kGainReaders), std::end(kGainReaders),
                                            [type](const GainReader& r) { return r.type == type; });
    if (reader == std::end(kGainReaders)) return std::nullopt;
    if (registers.count(reader->firstWritten) == 0) return 0;
    return reader->read(registers, type, binning).value_or(kUnreadableGain);
}

}  // namespace outside::cooled
