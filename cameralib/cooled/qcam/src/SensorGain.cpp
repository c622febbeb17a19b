/*
 * Turns a gain number into the register writes that set it on a camera's sensor. gainRegisters
 * looks for the exact type first, then for its family, and returns an empty list when neither has
 * a formula. The formulas only calculate: they do not check the range of g, so the caller must
 * keep it within what the type allows.
 */
#include <qCam/SensorGain.h>

#include <cmath>

#include "TypeCodes.h"

namespace qcam {

namespace {

using Program = std::vector<SensorRegister>;

// 0x40100, 0x40101: an analogue range and factor pair and a digital gain that together come
// nearest the total gain.
Program gain40100(int g)
{
    static constexpr double kFactors[] = {10, 8, 5, 4, 2.5, 2, 1.25, 1};
    static constexpr std::uint16_t kRanges[] = {0x5330, 0x5320, 0x5310, 0x5300};
    const double total = g * 3980.0 / 10267.0 + 1.0348;
    int best = 0, bestN = 0, bestF = 0;
    double bestError = 0;
    for (int i = 0; i < 8; ++i) {
        const double m = kFactors[i];
        const int n = static_cast<int>(total / m);
        const int f = static_cast<int>((total / m - n) * 32);
        // The whole part must be 1 to 3, otherwise the large error rules the factor out. For g =
        // 10 the total is about 4.911; factor 1.25 gives 3 + 29/32, or 4.883, the nearest, so
        // digital is 125. On a tie the earlier, larger factor stays.
        const double error = (n == 0 || n > 3) ? 1000000.0 : std::fabs((n + f / 32.0) * m - total);
        if (i == 0 || error < bestError) {
            best = i;
            bestN = n;
            bestF = f;
            bestError = error;
        }
    }
    const std::uint32_t digital = static_cast<std::uint32_t>(32 * bestN + bestF);
    return {{0x30B0, kRanges[best / 2]},
            {0x3EE4, best % 2 == 0 ? 0xD308u : 0xD208u},
            {0x305A, digital},
            {0x305C, digital},
            {0x3056, digital},
            {0x3058, digital}};
}

Program gain40110(int g)
{
    // The codes jump at step 28: g = 79 gives 27 and code 31, g = 80 gives 28 and code 0x51.
    const int i = g * 35 / 100;
    return {{0x35, static_cast<std::uint32_t>(i < 28 ? i + 4 : 0x51 + (i - 28))}};
}

// The four colour gain registers of the 2048 x 1536 and 2592 x 1944 sensors.
Program colourGainRegisters(std::uint32_t code)
{
    return {{0x2B, code}, {0x2C, code}, {0x2D, code}, {0x2E, code}};
}

Program gain40300(int g)
{
    // The starting digital value is negative for small g, so both lower ranges reset it. g = 24
    // gives code 32, g = 25 gives 64 + 17 = 81, and g = 42 gives 5 x 64 + 32 = 352.
    int value = 32, bit = 1, digital = (g - 40) / 2;
    if (g < 25) {
        value = g + 8;
        bit = 0;
        digital = 0;
    } else if (g <= 40) {
        value = g - 8;
        digital = 0;
    }
    return colourGainRegisters(static_cast<std::uint32_t>((bit + 4 * digital) * 64 + value));
}

// The 2592 x 1944 sensor of 0x40500, 0x40501 and the GigE types 0x80500, 0x80501.
Program gain2592(qCamType type, int g, int binning)
{
    int value = 32, bit = 1, digital = (g - 36) / 2;
    if (g < 21) {
        value = g + 12;
        bit = 0;
        digital = 0;
    } else if (g <= 36) {
        value = g - 4;
        digital = 0;
    }
    // Binning raises the digital part even where it was 0: to 8 for binning 2 and 16 for binning
    // 4.
    if (type == 0x40501 && binning == 2) digital = 2 * digital + 8;
    if (type == 0x40501 && binning == 4) digital = 3 * digital + 16;
    Program program = colourGainRegisters(static_cast<std::uint32_t>((bit + 4 * digital) * 64 + value));
    program.push_back({0x3E, g < 21 ? 7u : 0x87u});
    return program;
}

Program gain30100(int g)
{
    // The value falls from 4096 at g = 0 to 512 at 50, then starts again at 4025 for 51. Register
    // 0x1E tells the halves apart, so all three belong together.
    const int value = g <= 50 ? 4096 - (g * 3584 / 50) : 4096 + ((50 - g) * 3584) / 50;
    return {{0x1C, static_cast<std::uint32_t>(value & 0xFF)},
            {0x1D, static_cast<std::uint32_t>((value >> 8) & 0xFF)},
            {0x1E, g <= 50 ? 0u : 0x3Fu}};
}

// A value of two 8-bit registers, low byte first.
Program lowThenHigh(std::uint16_t low, std::uint16_t high, int value)
{
    return {{low, static_cast<std::uint32_t>(value & 0xFF)}, {high, static_cast<std::uint32_t>((value >> 8) & 0xFF)}};
}

// The gain 2048 x (1 - 10^(-k g / 100)) of the sensors whose gain grows by decibels.
int decibelGain(int g, double k)
{
    // g = 0 gives 0, and g = 30 with k = 1 gives 1021.
    return static_cast<int>(2048 - 2048 * std::pow(10.0, -k * g / 100));
}

Program gainFamilyBOrC(qCamType type, int g)
{
    if (type == 0xB1604) return {};
    const int v = 3 * g + (type == 0xB1600 ? 160 : 220);
    // For 0xB1600, v reaches 256 at g = 32, where register 0x42 changes from 0x40 to 0.
    return {{0x52, static_cast<std::uint32_t>(v)}, {0x42, v < 256 ? 0x40u : 0u}};
}

}  // namespace

std::vector<SensorRegister> gainRegisters(qCamType type, int g, int binning)
{
    switch (type) {
    case 0x40100: case 0x40101: return gain40100(g);
    case 0x40110: return gain40110(g);
    case 0x40300: return gain40300(g);
    case 0x40500: case 0x40501: return gain2592(type, g, binning);
    // Passing 0x40500 keeps the binning adjustment of 0x40501 away from these types.
    case 0x80500: case 0x80501: return gain2592(0x40500, g, binning);
    case 0x30100: return gain30100(g);
    case 0x30600: case 0x30601: case 0x80600: return lowThenHigh(0x301F, 0x3020, 2 * g);
    case 0x31200: case 0x32000: return lowThenHigh(9, 10, decibelGain(g, 1.0));
    case 0x60100: case 0x60500: {
        const Program bytes = lowThenHigh(0x0009, 0x000A, decibelGain(g, 1.35));
        return {bytes[1], bytes[0]};  // the high byte first
    }
    default: break;
    }
    if (isFamilyA(type)) return {{5, static_cast<std::uint32_t>(type == 0xA0500 ? (g + 60) * 5 : g * 7 + 100)}};
    if (isFamilyBOrC(type)) return gainFamilyBOrC(type, g);
    return {};
}

}  // namespace qcam
