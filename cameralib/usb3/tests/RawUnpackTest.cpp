/*
 * Checks unpackRaw, which spreads packed 10-bit and 12-bit pixels into two bytes each: the upper
 * eight bits first, then the low bits at the top of the second byte. Small hand-written cases pin
 * down each layout and the formats that are copied unchanged. Long frames are then compared with a
 * plain pixel-by-pixel calculation, and formats without a layout must yield no value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RawUnpack.h"

using vantri::unpackRaw;

namespace {

struct UnpackCase {
    const char* name;
    int format;
    int width;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
};

class RawUnpack : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(RawUnpack, GivesTheUpperByteThenTheLowBitsOnTop)
{
    const UnpackCase& c = GetParam();
    // Extra bytes of 0xEE follow the expected output; the first of them is checked to catch a
    // write that runs over.
    std::vector<uint8_t> output(c.output.size() + 8, 0xEE);
    const std::optional<size_t> produced = unpackRaw(c.format, c.width, 1, c.input.data(), c.input.size(), output.data());
    ASSERT_TRUE(produced.has_value());
    EXPECT_EQ(*produced, c.output.size());
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.begin() + static_cast<long>(c.output.size())), c.output);
    EXPECT_EQ(output[c.output.size()], 0xEE) << "nothing is written behind the output";
}

// In the first case the shared byte 0xE4 is 11 10 01 00 in bits, and the first pixel takes the
// lowest pair, giving 00, 40, 80, C0. A width of 7 holds one whole group of four, so the last
// three input bytes are ignored.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RawUnpack,
    ::testing::Values(
        UnpackCase{"TenBitFourInFive", 15, 4, {0xFF, 0x00, 0x80, 0x01, 0xE4}, {0xFF, 0x00, 0x00, 0x40, 0x80, 0x80, 0x01, 0xC0}},
        UnpackCase{"TenBitFourInFiveMono", 5, 4, {0x12, 0x34, 0x56, 0x78, 0x1B}, {0x12, 0xC0, 0x34, 0x80, 0x56, 0x40, 0x78, 0x00}},
        UnpackCase{"TenBitTwoInThree", 24, 2, {0xAB, 0x31, 0xCD}, {0xAB, 0x40, 0xCD, 0xC0}},
        UnpackCase{"TwelveBitLowNibblesLast", 19, 2, {0xAB, 0xCD, 0x21}, {0xAB, 0x10, 0xCD, 0x20}},
        UnpackCase{"TwelveBitLowNibblesInTheMiddle", 29, 2, {0xAB, 0x21, 0xCD}, {0xAB, 0x10, 0xCD, 0x20}},
        UnpackCase{"EightBitCopied", 12, 3, {1, 2, 3}, {1, 2, 3}},
        UnpackCase{"SixteenBitCopied", 9, 2, {1, 2, 3, 4}, {1, 2, 3, 4}},
        UnpackCase{"OwnLengthCopied", 71, 100, {9, 8, 7, 6, 5}, {9, 8, 7, 6, 5}},
        UnpackCase{"GroupCountRoundsDown", 15, 7, {1, 2, 3, 4, 0, 5, 6, 7}, {1, 0, 2, 0, 3, 0, 4, 0}}),
    [](const ::testing::TestParamInfo<UnpackCase>& info) { return info.param.name; });

// The table of the layouts pixel by pixel: (upper byte, the byte holding the low bits and
// the shift that brings them to the top of the second byte) for pixel p of a group.
struct GroupRule {
    int format;
    int groupBytes;
    int groupPixels;
    int upperIndex[4];
    int lowIndex[4];
    int lowShiftLeft[4];
    // Clears the neighbours' bits after the shift: 0xC0 keeps two low bits, 0xF0 four.
    int lowMask;
};

TEST(RawUnpack, LongFramesGiveThePixelByPixelResultOfTheirLayout)
{
    const GroupRule rules[] = {
        {15, 5, 4, {0, 1, 2, 3}, {4, 4, 4, 4}, {6, 4, 2, 0}, 0xC0},
        {24, 3, 2, {0, 2}, {1, 1}, {6, 2}, 0xC0},
        {19, 3, 2, {0, 1}, {2, 2}, {4, 0}, 0xF0},
        {29, 3, 2, {0, 2}, {1, 1}, {4, 0}, 0xF0},
    };
    for (const GroupRule& rule : rules) {
        // An odd width and a height that leave groups beyond the vector steps.
        const int width = 1301;
        const int height = 7;
        // 1301 × 7 is 9107 pixels: 2276 groups of four with three pixels left over, or 4553 pairs
        // with one.
        const size_t groups = static_cast<size_t>(width) * height / rule.groupPixels;
        std::vector<uint8_t> input(groups * rule.groupBytes);
        // The i / 7 term breaks the 256-byte repeat of i * 131, so groups read from a wrong place
        // do not match by chance.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = static_cast<uint8_t>(i * 131 + i / 7);
        std::vector<uint8_t> expected;
        for (size_t group = 0; group < groups; ++group) {
            const uint8_t* bytes = &input[group * rule.groupBytes];
            for (int p = 0; p < rule.groupPixels; ++p) {
                expected.push_back(bytes[rule.upperIndex[p]]);
                expected.push_back(static_cast<uint8_t>((bytes[rule.lowIndex[p]] << rule.lowShiftLeft[p]) & rule.lowMask));
            }
        }
        std::vector<uint8_t> output(expected.size());
        // An empty optional never equals a size, so this also fails on a refusal.
        ASSERT_EQ(unpackRaw(rule.format, width, height, input.data(), input.size(), output.data()), expected.size());
        EXPECT_EQ(output, expected) << "format " << rule.format;
    }
}

TEST(RawUnpack, FormatsWithoutLayoutAreRefused)
{
    uint8_t input[4] = {};
    uint8_t output[8] = {};
    for (int format : {36, 50, 254, -1, 74})
        EXPECT_FALSE(unpackRaw(format, 2, 1, input, sizeof input, output).has_value()) << format;
}

}  // namespace
