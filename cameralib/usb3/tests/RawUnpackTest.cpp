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
    std::vector<uint8_t> output(c.output.size() + 8, 0xEE);
    const std::optional<size_t> produced = unpackRaw(c.format, c.width, 1, c.input.data(), c.input.size(), output.data());
    ASSERT_TRUE(produced.has_value());
    EXPECT_EQ(*produced, c.output.size());
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.begin() + static_cast<long>(c.output.size())), c.output);
    EXPECT_EQ(output[c.output.size()], 0xEE) << "nothing is written behind the output";
}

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

TEST(RawUnpack, FormatsWithoutLayoutAreRefused)
{
    uint8_t input[4] = {};
    uint8_t output[8] = {};
    for (int format : {36, 50, 254, -1, 74})
        EXPECT_FALSE(unpackRaw(format, 2, 1, input, sizeof input, output).has_value()) << format;
}

}  // namespace
