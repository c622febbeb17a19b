// The gain programs of the USB cameras as the simulated cameras receive them, against codes
// written out here for low, middle and top gains and both sides of every code step.

#include <initializer_list>

#include <gtest/gtest.h>

#include "SentRequests.h"
#include "UsbAppliers.h"

namespace qcam::testing {
namespace {

using Program = std::vector<Sent>;

// A gain and the whole list of requests it must cause, in order; an empty program means that
// nothing may be sent.
struct GainCase {
    int gain;
    Program program;
};

class GainPrograms : public AppliersTest {
protected:
    // Each case opens the camera anew, writes binning and gain straight into its record and calls
    // the applier, so that a missing, extra or misplaced request fails the comparison. applyGain
    // is a plain function pointer: a lambda passed here cannot capture, and has to set further
    // fields from constants of its own.
    void expectPrograms(std::uint32_t type, int binning, void (*applyGain)(Camera&),
                        std::initializer_list<GainCase> cases)
    {
        for (const GainCase& c : cases) {
            Camera& camera = reopen(type);
            camera.binX = static_cast<std::uint8_t>(binning);
            camera.binY = static_cast<std::uint8_t>(binning);
            camera.gain = static_cast<std::uint8_t>(c.gain);
            applyGain(camera);
            EXPECT_EQ(sent(), c.program) << "type 0x" << std::hex << type << std::dec << " binned " << binning
                                         << " at gain " << c.gain;
        }
    }
};

// A 16-bit sensor register through vendor request 0xBB (index: the register).
Sent register16(std::uint16_t address, std::uint16_t value)
{
    // High byte first: 0x5300 goes out as 0x53, 0x00.
    return vendor(0xBB, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}, address);
}

// An 8-bit sensor register through vendor request 0xB8: {0, register, value, 16 zeros}.
Sent register8(std::uint8_t address, std::uint8_t value)
{
    Bytes packet(19, 0);
    packet[1] = address;
    packet[2] = value;
    return vendor(0xB8, packet);
}

// Vendor request 0xD3 with the register in its index.
Sent indexed(std::uint16_t address, Bytes data)
{
    return vendor(0xD3, std::move(data), address);
}

Program program40100(std::uint16_t range, std::uint16_t pair, std::uint16_t digital)
{
    // The digital gain goes to four registers, with the same value in each and in this order.
    return {register16(0x30B0, range), register16(0x3EE4, pair),    register16(0x305A, digital),
            register16(0x305C, digital), register16(0x3056, digital), register16(0x3058, digital)};
}

// The four colour gain registers, then register 0x3E where the sensor has it.
Program colourGains(std::uint16_t code)
{
    return {register16(0x2B, code), register16(0x2C, code), register16(0x2D, code), register16(0x2E, code)};
}

Program colourGains2592(std::uint16_t code, std::uint16_t multiplier)
{
    Program program = colourGains(code);
    program.push_back(register16(0x3E, multiplier));
    return program;
}

TEST_F(GainPrograms, Types40100And40101)
{
    // Neither the range nor the digital value rises steadily with the gain. Gain 7 stays in range
    // 0x5300 with a digital value of 119, and gain 8 moves to 0x5320 with 33; each listed digital
    // value lies in 32..127. A change to one step therefore needs the cases on both sides of it.
    for (std::uint32_t type : {0x40100u, 0x40101u})
        expectPrograms(type, 1, applyGainFamily4,
                       {{0, program40100(0x5300, 0xD208, 33)},    {1, program40100(0x5300, 0xD308, 36)},
                        {2, program40100(0x5300, 0xD308, 46)},    {3, program40100(0x5310, 0xD208, 35)},
                        {4, program40100(0x5310, 0xD308, 33)},    {7, program40100(0x5300, 0xD208, 119)},
                        {8, program40100(0x5320, 0xD208, 33)},    {12, program40100(0x5320, 0xD308, 36)},
                        {17, program40100(0x5310, 0xD308, 97)},   {18, program40100(0x5330, 0xD208, 32)},
                        {24, program40100(0x5330, 0xD308, 33)},   {50, program40100(0x5330, 0xD308, 65)},
                        {77, program40100(0x5330, 0xD208, 123)},  {78, program40100(0x5330, 0xD308, 100)},
                        {100, program40100(0x5330, 0xD308, 127)}});
}

TEST_F(GainPrograms, Type40110)
{
    // The listed codes fit 4 + 0.35 x g, rounded down, up to gain 79, and 81 + 0.35 x (g - 80)
    // from there on. Gain 50 gives 4 + 17.5, so 21 or 0x15; gains 80 and 81 share 0x51.
    expectPrograms(0x40110, 1, applyGainFamily4,
                   {{0, {register16(0x35, 0x04)}},
                    {40, {register16(0x35, 0x12)}},
                    {50, {register16(0x35, 0x15)}},
                    {79, {register16(0x35, 0x1F)}},
                    {80, {register16(0x35, 0x51)}},
                    {81, {register16(0x35, 0x51)}},
                    {100, {register16(0x35, 0x58)}}});
}

TEST_F(GainPrograms, Type40300)
{
    // Three stretches fit the listed codes: 8 + g up to gain 24, 56 + g from 25 to 40, and beyond
    // that a low byte held at 0x60 while the high byte grows by one every second gain. Gain 70 has
    // (70 - 40) / 2 = 15 there: 15 x 256 + 96 = 3936. Gain 41 still has 0 and repeats the code of
    // 40.
    expectPrograms(0x40300, 1, applyGainFamily4,
                   {{0, colourGains(8)},
                    {24, colourGains(32)},
                    {25, colourGains(81)},
                    {32, colourGains(88)},
                    {40, colourGains(96)},
                    {41, colourGains(96)},
                    {42, colourGains(352)},
                    {43, colourGains(352)},
                    {70, colourGains(3936)},
                    {100, colourGains(7776)}});
}

TEST_F(GainPrograms, Types40500And40501)
{
    // The same three stretches with other ends: 12 + g up to gain 20, 60 + g up to 36, then (g -
    // 36) / 2 in the high byte over 0x60. Gain 100 gives 32 x 256 + 96 = 8288. Register 0x3E
    // changes from 7 to 0x87 at the first step, between 20 and 21, and not at the second.
    for (std::uint32_t type : {0x40500u, 0x40501u})
        expectPrograms(type, 1, applyGainFamily4,
                       {{0, colourGains2592(12, 7)},
                        {20, colourGains2592(32, 7)},
                        {21, colourGains2592(81, 0x87)},
                        {30, colourGains2592(90, 0x87)},
                        {36, colourGains2592(96, 0x87)},
                        {37, colourGains2592(96, 0x87)},
                        {38, colourGains2592(352, 0x87)},
                        {39, colourGains2592(352, 0x87)},
                        {70, colourGains2592(4448, 0x87)},
                        {100, colourGains2592(8288, 0x87)}});
}

TEST_F(GainPrograms, Type40501BinnedRaisesItsDigitalGain)
{
    // The low byte is that of the unbinned code; a high byte of d becomes 8 + 2 x d. Gain 0 gives
    // 8 x 256 + 12 = 2060, and gain 100, where d is 32, gives 72 x 256 + 96 = 18528.
    expectPrograms(0x40501, 2, applyGainFamily4,
                   {{0, colourGains2592(2060, 7)},
                    {20, colourGains2592(2080, 7)},
                    {21, colourGains2592(2129, 0x87)},
                    {36, colourGains2592(2144, 0x87)},
                    {37, colourGains2592(2144, 0x87)},
                    {38, colourGains2592(2656, 0x87)},
                    {100, colourGains2592(18528, 0x87)}});
    // Binned by 4, the high byte is 16 + 3 x d: 19 at gain 38, where d is 1, and 112 at gain 100.
    expectPrograms(0x40501, 4, applyGainFamily4,
                   {{0, colourGains2592(4108, 7)},
                    {20, colourGains2592(4128, 7)},
                    {21, colourGains2592(4177, 0x87)},
                    {36, colourGains2592(4192, 0x87)},
                    {38, colourGains2592(4960, 0x87)},
                    {100, colourGains2592(28768, 0x87)}});
}

TEST_F(GainPrograms, Type30100)
{
    const auto program = [](std::uint8_t low, std::uint8_t high, std::uint8_t extra) {
        return Program{register8(0x1C, low), register8(0x1D, high), register8(0x1E, extra)};
    };
    // The code falls as the gain rises, by 71.68 a step with the fraction of the total dropped:
    // gain 1 gives 4096 - 71 = 4025, gain 50 gives 4096 - 3584 = 512. Past 50 the third register
    // turns to 0x3F and the fall starts over, so 51 has the low and high bytes of 1, and 100 those
    // of 50.
    expectPrograms(0x30100, 1, applyGain30100,
                   {{0, program(0x00, 0x10, 0)},  // 4096
                    {1, program(0xB9, 0x0F, 0)},  // 4025
                    {25, program(0x00, 0x09, 0)},
                    {50, program(0x00, 0x02, 0)},
                    {51, program(0xB9, 0x0F, 0x3F)},
                    {75, program(0x00, 0x09, 0x3F)},
                    {100, program(0x00, 0x02, 0x3F)}});
}

TEST_F(GainPrograms, Types30600And30601)
{
    const auto program = [](std::uint8_t low) { return Program{indexed(0x301F, {low}), indexed(0x3020, {0})}; };
    // Twice the gain is at most 200 and fits the first register, so the second gets 0.
    for (std::uint32_t type : {0x30600u, 0x30601u})
        expectPrograms(type, 1, applyGainSecondRoad,
                       {{0, program(0)}, {1, program(2)}, {40, program(80)}, {100, program(200)}});
}

TEST_F(GainPrograms, Types31200And32000)
{
    const auto program = [](std::uint8_t low, std::uint8_t high) {
        return Program{indexed(9, {low}), indexed(10, {high})};
    };
    // The listed codes fit 2048 - 2048 / 10^(g / 100), rounded down. Gain 50 gives 2048 - 647.6,
    // so 1400 or 0x578, sent as 0x78 and then 0x05. Gains 5 and 6 lie on the two sides of 256,
    // where the high byte comes into use.
    for (std::uint32_t type : {0x31200u, 0x32000u})
        expectPrograms(type, 1, applyGainSecondRoad,
                       {{0, program(0x00, 0x00)},
                        {1, program(0x2E, 0x00)},
                        {5, program(0xDE, 0x00)},
                        {6, program(0x08, 0x01)},
                        {50, program(0x78, 0x05)},
                        {99, program(0x2E, 0x07)},
                        {100, program(0x33, 0x07)}});
}

TEST_F(GainPrograms, FamilyA)
{
    const auto program = [](std::uint16_t value) {
        return Program{vendor(0xD3, {0x00, 0x03}),
                       vendor(0xD2, {0x00, 0x05, 0x00, 0x00, static_cast<std::uint8_t>(value >> 8),
                                     static_cast<std::uint8_t>(value)})};
    };
    // 300 + 5 x g for this type and 100 + 7 x g for the two below; both end at 800.
    expectPrograms(0xA0500, 1, applyGainSecondRoad,
                   {{0, program(300)}, {1, program(305)}, {50, program(550)}, {100, program(800)}});
    for (std::uint32_t type : {0xA0600u, 0xA0601u})
        expectPrograms(type, 1, applyGainSecondRoad,
                       {{0, program(100)}, {1, program(107)}, {50, program(450)}, {100, program(800)}});
}

TEST_F(GainPrograms, FamiliesBAndC)
{
    const auto program = [](std::uint16_t value, std::uint8_t below256) {
        return Program{indexed(0x52, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}),
                       indexed(0x42, {0x00, below256})};
    };
    // 160 + 3 x g here and 220 + 3 x g for the next three types. The second request carries 0x40
    // while the value is below 256, so its change comes at gain 32 (160 + 96) here and at gain 12
    // (220 + 36) there.
    expectPrograms(0xB1600, 1, applyGainSecondRoad,
                   {{0, program(160, 0x40)},
                    {31, program(253, 0x40)},
                    {32, program(256, 0)},
                    {50, program(310, 0)},
                    {100, program(460, 0)}});
    for (std::uint32_t type : {0xB1601u, 0xC1600u, 0xC1000u})
        expectPrograms(type, 1, applyGainSecondRoad,
                       {{0, program(220, 0x40)},
                        {11, program(253, 0x40)},
                        {12, program(256, 0)},
                        {50, program(370, 0)},
                        {100, program(520, 0)}});
    // This type goes through the same applier, which must send nothing for it.
    expectPrograms(0xB1604, 1, applyGainSecondRoad, {{0, {}}, {50, {}}, {100, {}}});
}

// Family 1: g' = g, or with base-gain compensation g x (100 - base) / 100 + base; command
// 0x02 carries g' x 1023 / 100, then the trailer, then the range: 2 compensated, else 1.
TEST_F(GainPrograms, Family1)
{
    const auto program = [](std::uint16_t value, std::uint8_t range) {
        return Program{command({0x02, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}),
                       command({0x03, 0x20, 0x20, 0x20, 0x20}), command({0x06, range})};
    };
    expectPrograms(0x10000, 1, applyFamily1Gain,
                   {{0, program(0, 2)}, {1, program(10, 2)}, {50, program(511, 2)}, {99, program(1012, 2)},
                    {100, program(1023, 2)}});
    // The compensated gain is cut to a whole number before it is scaled: with a base of 25, gain
    // 50 gives 50 x 75 / 100 = 37, plus 25 is 62, and 62 x 1023 / 100 = 634. Keeping the half of
    // 62.5 would give 639.
    expectPrograms(
        0x10000, 1,
        [](Camera& camera) {
            camera.baseGain = 25;
            applyFamily1Gain(camera);
        },
        {{0, program(255, 2)}, {50, program(634, 2)}, {100, program(1023, 2)}});
    expectPrograms(
        0x10000, 1,
        [](Camera& camera) {
            // The base stays set, to show that without compensation it has no effect on the value.
            camera.baseGain = 25;
            camera.baseGainCompensation = false;
            applyFamily1Gain(camera);
        },
        {{0, program(0, 1)}, {50, program(511, 1)}, {100, program(1023, 1)}});
}

// Family 2: byte 0 of the setting block is g x 63 / 100.
TEST_F(GainPrograms, Family2)
{
    const struct {
        int gain;
        std::uint8_t code;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {50, 31}, {99, 62}, {100, 63}};
    // The division rounds down, so gain 1 shares code 0 with gain 0, and only gain 100 reaches 63.
    // The applier sends its settings as one block, of which this test compares byte 0 alone.
    for (const auto& c : cases) {
        Camera& camera = reopen(0x20100);
        camera.gain = static_cast<std::uint8_t>(c.gain);
        applyFamily2Settings(camera);
        const std::vector<Sent> blocks = sent();
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].data.at(0), c.code) << "gain " << c.gain;
    }
}

// Family 5: (g + 1) x 10 in vendor request 0xD5, between the exposure cancel and the
// stream start.
TEST_F(GainPrograms, Family5)
{
    const auto program = [](std::uint16_t value) {
        return Program{command({0xFF}),
                       vendor(0xD5, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}),
                       vendor(0xB3, {0x00})};
    };
    const auto applyGainAlone = [](Camera& camera) {
        // The applier goes by these flags. Clearing the others keeps requests for binning, depth,
        // speed, traffic, exposure and fine tuning out of the program; the gain's own flag is set
        // by hand because the test writes the gain straight into the record.
        for (Flag* flag : {&camera.binningChanged, &camera.depthChanged, &camera.speedChanged, &camera.trafficChanged,
                           &camera.exposureChanged, &camera.fineTuneChanged})
            *flag = false;
        camera.gainChanged = true;
        applyFamily5Settings(camera);
    };
    for (std::uint32_t type : {0x50100u, 0x90600u})
        expectPrograms(type, 1, applyGainAlone,
                       {{0, program(10)}, {1, program(20)}, {50, program(510)}, {100, program(1010)}});
}

}  // namespace
}  // namespace qcam::testing
