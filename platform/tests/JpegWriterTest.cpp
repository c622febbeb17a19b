/*
 * Writes small JPEG files and checks the density bytes in their headers, then the separate results
 * for a file that cannot be opened and an image that cannot be compressed.
 */
#include <platform/JpegWriter.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

std::string outputPath(const std::string& name)
{
    // OVIK_STATE_ROOT must be set in the environment before this runs, because a string cannot be
    // built from a null pointer.
    return std::string(std::getenv("OVIK_STATE_ROOT")) + "/" + name;
}

struct DensityCase {
    int dotsPerInch;
    unsigned char unit, xHigh, xLow, yHigh, yLow;
};

class JpegDensity : public ::testing::TestWithParam<DensityCase> {};

// The JFIF APP0 segment follows the start-of-image marker: "FFD8 FFE0 <length> JFIF\0
// <version> <unit> <x density> <y density>", densities big-endian.
TEST_P(JpegDensity, HeaderCarriesTheDensityAsked)
{
    const DensityCase expected = GetParam();
    // Three bytes per pixel with no row padding: 16 * 8 * 3 = 384 bytes.
    const std::vector<std::uint8_t> frame(16 * 8 * 3, 0x80);
    const std::string path = outputPath("density.jpg");
    ASSERT_EQ(platform::writeJpeg(path, frame.data(), 16, 8, expected.dotsPerInch, 90), platform::JpegResult::Written);
    const std::string bytes = fileText(path);
    ASSERT_GE(bytes.size(), 18u);
    // Two marker bytes, two more and a two-byte length put the identifier at offset 6. The
    // explicit length 5 keeps its final null in the comparison.
    ASSERT_EQ(bytes.substr(6, 5), std::string("JFIF\0", 5));
    // Five identifier bytes and two version bytes after offset 6 lead to 13. For 300 dots per
    // inch, 0x012C is stored as 01 then 2C.
    EXPECT_EQ(static_cast<unsigned char>(bytes[13]), expected.unit) << "density unit";
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]), expected.xHigh);
    EXPECT_EQ(static_cast<unsigned char>(bytes[15]), expected.xLow);
    EXPECT_EQ(static_cast<unsigned char>(bytes[16]), expected.yHigh);
    EXPECT_EQ(static_cast<unsigned char>(bytes[17]), expected.yLow);
}

// 0: libjpeg's default, no unit and aspect 1:1; otherwise dots per inch.
INSTANTIATE_TEST_SUITE_P(Densities, JpegDensity,
                         ::testing::Values(DensityCase{0, 0, 0, 1, 0, 1}, DensityCase{300, 1, 0x01, 0x2C, 0x01, 0x2C}));

TEST(JpegWriter, FileThatCannotBeCreatedOrFrameThatCannotBeCompressedFails)
{
    const std::vector<std::uint8_t> frame(8 * 8 * 3, 0);
    EXPECT_EQ(platform::writeJpeg(outputPath("no/such/folder.jpg"), frame.data(), 8, 8, 0, 90),
              platform::JpegResult::CannotOpen);
    // The width is zero here, while the path itself can be opened, so the failure comes from the
    // compression.
    EXPECT_EQ(platform::writeJpeg(outputPath("empty.jpg"), frame.data(), 0, 8, 0, 90), platform::JpegResult::WriteFailed)
        << "libjpeg refuses an empty image";
}

}  // namespace
