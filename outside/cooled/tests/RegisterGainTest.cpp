// The gain a simulated cooled camera reads from its sensor's gain registers, against codes
// written out here for low, middle and top gains and both sides of every code step, and
// codes that no gain writes.

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "RegisterGain.h"

namespace outside::cooled {
namespace {

using Registers = std::map<std::uint16_t, std::uint32_t>;

// One case: the sensor type and binning, the registers as the host left them, and the gain they
// should read as. The cases for unreadable codes fill gain with 0, and their test does not look at
// it.
struct Held {
    std::uint32_t type;
    int binning;
    Registers registers;
    int gain;
};

// GoogleTest finds this overload through Held's namespace and uses it to describe a failing case.
// The base set by std::hex stays on the stream, so it is put back to decimal before the binning
// and at the end.
void PrintTo(const Held& held, std::ostream* out)
{
    *out << "type 0x" << std::hex << held.type << std::dec << " binned " << held.binning << ":";
    for (const auto& [address, value] : held.registers) *out << " [0x" << std::hex << address << "]=0x" << value;
    *out << std::dec;
}

// The digital gain goes into four registers, which must agree for the code to be readable. It
// counts in 32nds: 32 is a gain of 1, and 127 is the last code below 4.
Registers type40100(std::uint32_t range, std::uint32_t pair, std::uint32_t digital)
{
    return {{0x30B0, range},    {0x3EE4, pair},    {0x305A, digital},
            {0x305C, digital}, {0x3056, digital}, {0x3058, digital}};
}

// The same code goes to all four registers. For type 0x40300 it has a value in the low bits, a
// multiplier flag worth 64 and a digital gain from bit 8 up. Code 96 is 64 + 32 and reads as gain
// 40; 7776 is 30 * 256 + 96 and reads as 100, two gains for each digital step after the first.
Registers colourGains(std::uint32_t code)
{
    return {{0x2B, code}, {0x2C, code}, {0x2D, code}, {0x2E, code}};
}

// The extra register has to match the colour code: it holds 0x87 when the code has its 64 flag set
// and 7 when it has not. Binning raises the digital part, so gain 0 is 12 unbinned, 8 * 256 + 12 =
// 2060 binned by 2 and 16 * 256 + 12 = 4108 binned by 4.
Registers colourGains2592(std::uint32_t code, std::uint32_t multiplier)
{
    Registers registers = colourGains(code);
    registers[0x3E] = multiplier;
    return registers;
}

// The low and high bytes form one number that falls from 0x1000 at gain 0 to 0x0200 at gain 50.
// With 0x3F in the third register the fall is used again for gains 51 to 100, so 0x0FB9 reads as 1
// or 51.
Registers type30100(std::uint32_t low, std::uint32_t high, std::uint32_t extra)
{
    return {{0x1C, low}, {0x1D, high}, {0x1E, extra}};
}

// Splits a value over two byte registers: 1843 is 0x733 and becomes 0x33 and 0x07. The high part
// is not masked, so values must stay within 16 bits.
Registers bytePair(std::uint16_t low, std::uint16_t high, std::uint32_t value)
{
    return {{low, value & 0xFF}, {high, value >> 8}};
}

// The second register tells whether the value is below 256: readable codes have 0x40 there up to
// 253 and 0 from 256 on. In type 0xB1600 the value is 160 + 3 * gain, so gain 31 gives 253 and
// gain 32 gives 256.
Registers familyBOrC(std::uint32_t value, std::uint32_t below256)
{
    return {{0x52, value}, {0x42, below256}};
}

std::vector<Held> readableCodes()
{
    // Several rows can be checked by hand. Type 0xA0500 holds 300 + 5 * gain, so 550 is gain 50,
    // and type 0xA0600 holds 100 + 7 * gain, so 107 is gain 1. Pairs of rows with neighbouring
    // gains mark the places where the form of the code changes, such as 32 and 81 for gains 24 and
    // 25 of type 0x40300.
    std::vector<Held> cases = {
        {0x40100, 1, type40100(0x5300, 0xD208, 33), 0},
        {0x40100, 1, type40100(0x5300, 0xD308, 36), 1},
        {0x40100, 1, type40100(0x5310, 0xD208, 35), 3},
        {0x40100, 1, type40100(0x5300, 0xD208, 119), 7},
        {0x40100, 1, type40100(0x5320, 0xD208, 33), 8},
        {0x40100, 1, type40100(0x5330, 0xD208, 32), 18},
        {0x40100, 1, type40100(0x5330, 0xD308, 65), 50},
        {0x40101, 1, type40100(0x5330, 0xD208, 123), 77},
        {0x40101, 1, type40100(0x5330, 0xD308, 100), 78},
        {0x40101, 1, type40100(0x5330, 0xD308, 127), 100},
        {0x40110, 1, {{0x35, 0x04}}, 0},
        {0x40110, 1, {{0x35, 0x12}}, 40},
        {0x40110, 1, {{0x35, 0x1F}}, 78},  // step 27 from gain 78 on
        {0x40110, 1, {{0x35, 0x51}}, 80},
        {0x40110, 1, {{0x35, 0x58}}, 100},
        {0x40300, 1, colourGains(8), 0},
        {0x40300, 1, colourGains(32), 24},
        {0x40300, 1, colourGains(81), 25},
        {0x40300, 1, colourGains(96), 40},
        {0x40300, 1, colourGains(352), 42},
        {0x40300, 1, colourGains(7776), 100},
        {0x40500, 1, colourGains2592(12, 7), 0},
        {0x40500, 1, colourGains2592(32, 7), 20},
        {0x40500, 1, colourGains2592(81, 0x87), 21},
        {0x40500, 1, colourGains2592(96, 0x87), 36},
        {0x40500, 1, colourGains2592(352, 0x87), 38},
        {0x40500, 1, colourGains2592(8288, 0x87), 100},
        {0x40501, 1, colourGains2592(4448, 0x87), 70},
        {0x40501, 2, colourGains2592(2060, 7), 0},
        {0x40501, 2, colourGains2592(2656, 0x87), 38},
        {0x40501, 2, colourGains2592(18528, 0x87), 100},
        {0x40501, 4, colourGains2592(4108, 7), 0},
        {0x40501, 4, colourGains2592(4960, 0x87), 38},
        {0x40501, 4, colourGains2592(28768, 0x87), 100},
        {0x80500, 2, colourGains2592(8288, 0x87), 100},
        {0x30100, 1, type30100(0x00, 0x10, 0), 0},
        {0x30100, 1, type30100(0xB9, 0x0F, 0), 1},
        {0x30100, 1, type30100(0x00, 0x02, 0), 50},
        {0x30100, 1, type30100(0xB9, 0x0F, 0x3F), 51},
        {0x30100, 1, type30100(0x00, 0x09, 0x3F), 75},
        {0x30100, 1, type30100(0x00, 0x02, 0x3F), 100},
        {0x31200, 1, bytePair(9, 10, 0), 0},
        {0x31200, 1, bytePair(9, 10, 46), 1},
        {0x31200, 1, bytePair(9, 10, 222), 5},
        {0x32000, 1, bytePair(9, 10, 264), 6},
        {0x32000, 1, bytePair(9, 10, 1400), 50},
        {0x32000, 1, bytePair(9, 10, 1843), 100},
        {0x60100, 1, bytePair(9, 10, 0), 0},
        {0x60100, 1, bytePair(9, 10, 239), 4},
        {0x60500, 1, bytePair(9, 10, 294), 5},
        {0x60500, 1, bytePair(9, 10, 1615), 50},
        {0x60500, 1, bytePair(9, 10, 1956), 100},
        {0xA0500, 1, {{5, 300}}, 0},
        {0xA0500, 1, {{5, 550}}, 50},
        {0xA0500, 1, {{5, 800}}, 100},
        {0xA0600, 1, {{5, 100}}, 0},
        {0xA0600, 1, {{5, 107}}, 1},
        {0xA0601, 1, {{5, 800}}, 100},
        {0xB1600, 1, familyBOrC(160, 0x40), 0},
        {0xB1600, 1, familyBOrC(253, 0x40), 31},
        {0xB1600, 1, familyBOrC(256, 0), 32},
        {0xB1600, 1, familyBOrC(460, 0), 100},
        {0xB1601, 1, familyBOrC(220, 0x40), 0},
        {0xC1600, 1, familyBOrC(253, 0x40), 11},
        {0xC1000, 1, familyBOrC(256, 0), 12},
        {0xC1000, 1, familyBOrC(520, 0), 100},
    };
    // These three types hold twice the gain, so their cases are computed. Even gain 100 gives 200,
    // which leaves the high byte at 0.
    for (std::uint32_t type : {0x30600u, 0x30601u, 0x80600u})
        for (int gain : {0, 1, 40, 100}) cases.push_back({type, 1, bytePair(0x301F, 0x3020, 2u * gain), gain});
    return cases;
}

class ReadableCode : public ::testing::TestWithParam<Held> {};

// Where neighbouring gains share a code, the smallest is expected: 0x1F of type 0x40110 is held
// from gain 78 on and must read as 78.
TEST_P(ReadableCode, ReadsAsTheLeastGainThatWritesIt)
{
    const Held& held = GetParam();
    // The result is an optional, and an empty one equals no number, so a type wrongly taken to
    // have no gain fails here too.
    EXPECT_EQ(gainHeldBy(held.type, held.binning, held.registers), held.gain);
}

// GoogleTest numbers the cases by their place in the list, so a row put in the middle changes the
// test names of the rows after it.
INSTANTIATE_TEST_SUITE_P(EveryType, ReadableCode, ::testing::ValuesIn(readableCodes()));

std::vector<Held> unreadableCodes()
{
    // With 96 in all four registers type 0x40300 would read as gain 40. One differing register
    // must be enough to make the code unreadable.
    Registers unequalColourGains = colourGains(96);
    unequalColourGains[0x2E] = 97;
    // This is the readable code of gain 50 with one of the four digital registers moved from 65 to
    // 66.
    Registers unequalDigitalGains = type40100(0x5330, 0xD308, 65);
    unequalDigitalGains[0x3058] = 66;
    // Many rows lie just beside a readable code, so that a reader which rounds to the nearest gain
    // or checks only part of the registers fails. For type 0xC1600, 523 would be gain 101, one
    // past the top, and for type 0xB1600, 161 falls between the steps of 3.
    return {
        {0x40100, 1, type40100(0x5340, 0xD308, 65), 0},   // no such range
        {0x40100, 1, type40100(0x5330, 0xD108, 65), 0},   // no such pair
        {0x40100, 1, type40100(0x5330, 0xD308, 31), 0},   // digital gain below 1
        {0x40100, 1, type40100(0x5330, 0xD308, 128), 0},  // digital gain 4
        {0x40100, 1, type40100(0x5330, 0xD308, 125), 0},  // a 32nd of the factor below gain 99
        {0x40100, 1, type40100(0x5300, 0xD208, 34), 0},   // a 32nd below gain 1
        {0x40100, 1, unequalDigitalGains, 0},
        {0x40110, 1, {{0x35, 0x03}}, 0},
        {0x40110, 1, {{0x35, 0x20}}, 0},
        {0x40110, 1, {{0x35, 0x50}}, 0},
        {0x40110, 1, {{0x35, 0x59}}, 0},
        {0x40300, 1, colourGains(7), 0},     // gain -1
        {0x40300, 1, colourGains(33), 0},    // above the value 32
        {0x40300, 1, colourGains(80), 0},    // the multiplier below gain 25
        {0x40300, 1, colourGains(128), 0},   // multiplier bits 2
        {0x40300, 1, colourGains(288), 0},   // a digital gain without the multiplier
        {0x40300, 1, colourGains(351), 0},   // a digital gain below the value 32
        {0x40300, 1, colourGains(8032), 0},  // gain 102
        {0x40300, 1, unequalColourGains, 0},
        {0x40500, 1, colourGains2592(81, 7), 0},
        {0x40500, 1, colourGains2592(12, 0x87), 0},
        {0x40500, 1, colourGains2592(11, 7), 0},
        {0x40500, 1, colourGains2592(8544, 0x87), 0},  // gain 102
        {0x40501, 2, colourGains2592(12, 7), 0},       // digital gain below 8 binned
        {0x40501, 2, colourGains2592(2400, 0x87), 0},  // odd digital gain binned
        {0x40501, 4, colourGains2592(2060, 7), 0},
        {0x30100, 1, type30100(0x00, 0x10, 0x3F), 0},
        {0x30100, 1, type30100(0xBA, 0x0F, 0), 0},
        {0x30100, 1, type30100(0x01, 0x10, 0), 0},
        {0x30100, 1, type30100(0x00, 0x02, 0x20), 0},
        {0x30100, 1, type30100(0xFF, 0x01, 0), 0},
        {0x30600, 1, bytePair(0x301F, 0x3020, 81), 0},
        {0x30601, 1, bytePair(0x301F, 0x3020, 202), 0},
        {0x80600, 1, bytePair(0x301F, 0x3020, 256), 0},
        {0x31200, 1, bytePair(9, 10, 1), 0},
        {0x32000, 1, bytePair(9, 10, 1844), 0},
        {0x60100, 1, bytePair(9, 10, 1), 0},
        {0x60500, 1, bytePair(9, 10, 1957), 0},
        {0xA0500, 1, {{5, 301}}, 0},
        {0xA0500, 1, {{5, 295}}, 0},
        {0xA0500, 1, {{5, 805}}, 0},
        {0xA0600, 1, {{5, 99}}, 0},
        {0xA0601, 1, {{5, 101}}, 0},
        {0xB1600, 1, familyBOrC(256, 0x40), 0},
        {0xB1600, 1, familyBOrC(253, 0), 0},
        {0xB1600, 1, familyBOrC(161, 0x40), 0},
        {0xB1601, 1, familyBOrC(160, 0x40), 0},
        {0xC1600, 1, familyBOrC(523, 0), 0},
    };
}

class UnreadableCode : public ::testing::TestWithParam<Held> {};

TEST_P(UnreadableCode, ShowsThatNoGainWritesIt)
{
    const Held& held = GetParam();
    // Unreadable registers have their own result, so a code that no gain writes is not mistaken
    // for gain 0.
    EXPECT_EQ(gainHeldBy(held.type, held.binning, held.registers), kUnreadableGain);
}

INSTANTIATE_TEST_SUITE_P(EveryType, UnreadableCode, ::testing::ValuesIn(unreadableCodes()));

// Until its gain program has written, the sensor runs at gain 0, whatever else the host
// wrote (the start-up program of 0x40100 sets the range and pair registers).
TEST(RegisterGain, TheSensorRunsAtGainZeroUntilItsGainIsWritten)
{
    // Addresses 1 and 2 appear in none of the gain codes above, so these registers are filled but
    // no gain has been written.
    for (std::uint32_t type : {0x40110u, 0x40300u, 0x40500u, 0x30100u, 0x30600u, 0x31200u, 0x60500u, 0x80500u,
                               0x80600u, 0xA0500u, 0xB1600u})
        EXPECT_EQ(gainHeldBy(type, 1, {{1, 4}, {2, 16}}), 0) << std::hex << type;
    // The same range and pair read as gain 18 once the four digital registers hold 32. Without
    // those four the gain counts as not yet written.
    EXPECT_EQ(gainHeldBy(0x40100, 1, {{0x30B0, 0x5330}, {0x3EE4, 0xD208}}), 0);
}

TEST(RegisterGain, TypesWhoseGainIsNoRegisterProgramHaveNone)
{
    // The registers hold a code that type 0x40300 reads as gain 40, so the empty result must come
    // from the type alone. It differs from gain 0, which means a gain program that has not run
    // yet. The leading digits do not settle it: 0xB1604 has no gain here, while 0xB1600 and
    // 0xB1601 do.
    for (std::uint32_t type : {0x10000u, 0x20100u, 0x50100u, 0x90600u, 0x60800u, 0x80201u, 0xB1604u})
        EXPECT_EQ(gainHeldBy(type, 1, colourGains(96)), std::nullopt) << std::hex << type;
}

}  // namespace
}  // namespace outside::cooled
