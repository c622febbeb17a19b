/*
 * Writes small grey JPEG files and reads their bytes back to check the density recorded in the
 * JFIF header. One test covers a given and an omitted dots-per-inch value; the other expects a
 * frame of width zero to return 0 and leave no file. Both take their paths from outputPath, which
 * creates the folder before the writer runs.
 */
#include <camerajpeg/JpegFile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <platform/StateRoot.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string outputPath(const std::string& name)
{
    const fs::path folder = fs::path(platform::stateRoot()) / "jpeg";
    fs::create_directories(folder);
    return (folder / name).string();
}

// The JFIF header's density fields: unit, then horizontal and vertical density, big-endian.
struct Density {
    int unit, x, y;
};

Density densityOf(const std::vector<std::uint8_t>& file)
{
    EXPECT_GT(file.size(), 18u);
    EXPECT_EQ(std::string(file.begin() + 6, file.begin() + 10), "JFIF");
    // The identifier's closing zero is byte 10 and the version bytes 11 and 12, so the unit is
    // byte 13. A density of 300 is stored as 1, 44 and read as 1 * 256 + 44.
    return {file[13], file[14] << 8 | file[15], file[16] << 8 | file[17]};
}

TEST(JpegFile, DensityIsInDotsPerInchWhenGivenElseAnAspectOfOne)
{
    const std::vector<std::uint8_t> frame(16 * 8 * 3, 128);
    const struct {
        const char* name;
        std::optional<std::uint16_t> dotsPerInch;
        int unit, density;
    } cases[] = {{"dpi.jpg", 300, 1, 300}, {"aspect.jpg", std::nullopt, 0, 1}};
    for (const auto& c : cases) {
        ASSERT_EQ(camerajpeg::writeJpegFile(outputPath(c.name), frame.data(), 16, 8, 90, c.dotsPerInch), 1);
        const Density density = densityOf(readFile(outputPath(c.name)));
        EXPECT_EQ(density.unit, c.unit) << c.name;
        EXPECT_EQ(density.x, c.density) << c.name;
        EXPECT_EQ(density.y, c.density) << c.name;
    }
}

TEST(JpegFile, FrameWithoutPixelsWritesNothing)
{
    // One pixel's bytes back the pointer, so the zero width alone makes the frame empty.
    const std::vector<std::uint8_t> frame(3, 0);
    EXPECT_EQ(camerajpeg::writeJpegFile(outputPath("empty.jpg"), frame.data(), 0, 1, 90, std::nullopt), 0);
    EXPECT_FALSE(fs::exists(outputPath("empty.jpg")));
}

}  // namespace
