/*
 * Checks the BMP, PNG and JPEG writers by writing small computed frames under the test's state
 * root and reading the files back, byte by byte for header fields and through OpenCV for the
 * picture. The frames are bottom-up with tightly packed rows, while OpenCV returns images
 * top-down, so topDown turns the input over before the two are compared. BMP and PNG must match
 * exactly; JPEG is lossy and is compared within a tolerance. Paths into a folder that does not
 * exist provoke the failure results.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <platform/MessageBox.h>
#include <platform/StateRoot.h>

#include "ImageWriters.h"

namespace fs = std::filesystem;
using namespace vantri;

namespace {

// A file that cannot be opened reads as empty, so the tests check the write's result or the size
// before they index the bytes.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t dwordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Little-endian. The top byte is widened before its shift because a byte of 128 or more moved
    // up by 24 would reach the sign bit of int. The caller makes sure that offset + 3 is inside
    // the file.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

std::string outputPath(const std::string& name)
{
    const fs::path folder = fs::path(platform::stateRoot()) / "writers";
    // Only the "writers" folder is made: a name such as "no/such/folder.bmp" still points into a
    // missing folder, which the failure cases rely on.
    fs::create_directories(folder);
    return (folder / name).string();
}

// A bottom-up blue-green-red frame whose every byte says where it is.
std::vector<uint8_t> gradientFrame(int width, int height)
{
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
    // 7 is odd, so the values repeat only after 256 bytes: byte 0 is 3, byte 1 is 10, byte 37 is
    // 262 - 256 = 6. A shifted, swapped or reversed row therefore shows up in a comparison.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 7 + 3);
    return frame;
}

// The frame as OpenCV holds an image read from a file: top-down, blue-green-red.
cv::Mat topDown(const std::vector<uint8_t>& frame, int width, int height)
{
    cv::Mat image(height, width, CV_8UC3);
    // For a 7 x 5 frame, image row 0 comes from buffer offset 4 * 7 * 3 = 84, the last row.
    for (int row = 0; row < height; ++row)
        std::memcpy(image.ptr(row), &frame[static_cast<size_t>(height - 1 - row) * width * 3], static_cast<size_t>(width) * 3);
    return image;
}

TEST(BmpWriter, HeadersPaddingAndRowsAsTheyCome)
{
    struct Case {
        int width;
        size_t fileBytes;
        size_t rowBytes;
    };
    // Rows are padded to a multiple of four bytes: 3 pixels are 9 bytes padded to 12, 4 pixels are
    // 12 with no padding, 5 pixels are 15 padded to 16. With 54 header bytes and two rows the
    // files have 78, 78 and 86 bytes.
    for (const Case& c : {Case{3, 78, 12}, Case{4, 78, 12}, Case{5, 86, 16}}) {
        const std::vector<uint8_t> frame = gradientFrame(c.width, 2);
        const std::string path = outputPath("frame" + std::to_string(c.width) + ".bmp");
        ASSERT_EQ(writeBmpFile(path, frame.data(), c.width, 2, 96), WriteResult::Written);
        const std::vector<uint8_t> bytes = readFile(path);
        ASSERT_EQ(bytes.size(), c.fileBytes) << c.width;
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(dwordAt(bytes, 2), c.fileBytes);
        EXPECT_EQ(dwordAt(bytes, 10), 54u);
        EXPECT_EQ(dwordAt(bytes, 14), 40u);
        EXPECT_EQ(dwordAt(bytes, 18), static_cast<uint32_t>(c.width));
        // A positive height means bottom-up rows, so the frame's rows go into the file in their
        // own order, as the loop below checks.
        EXPECT_EQ(dwordAt(bytes, 22), 2u);
        EXPECT_EQ(bytes[26] | bytes[27] << 8, 1);
        EXPECT_EQ(bytes[28] | bytes[29] << 8, 24);
        EXPECT_EQ(dwordAt(bytes, 38), 3779u);
        EXPECT_EQ(dwordAt(bytes, 42), 3779u);
        for (int row = 0; row < 2; ++row) {
            const size_t start = 54 + row * c.rowBytes;
            const size_t pixels = static_cast<size_t>(c.width) * 3;
            EXPECT_TRUE(std::equal(frame.begin() + static_cast<long>(row * pixels),
                                   frame.begin() + static_cast<long>((row + 1) * pixels), bytes.begin() + static_cast<long>(start)));
            for (size_t pad = pixels; pad < c.rowBytes; ++pad)
                EXPECT_EQ(bytes[start + pad], 0);
        }
        const cv::Mat read = cv::imread(path, cv::IMREAD_UNCHANGED);
        EXPECT_EQ(cv::norm(read, topDown(frame, c.width, 2), cv::NORM_INF), 0.0);
    }
    EXPECT_EQ(writeBmpFile(outputPath("no/such/folder.bmp"), gradientFrame(3, 2).data(), 3, 2, 96),
              WriteResult::CannotCreate);
}

TEST(BmpWriter, PixelsPerMetreUseTheSinglePrecisionFactorWidened)
{
    // 300 tells the roundings apart. 300 * 39.37 is exactly 11811, but 39.37 in single precision
    // lies slightly below, and multiplied in double precision it gives about 11810.9997, cut to
    // 11810. A product rounded to single precision would come back to 11811.
    EXPECT_EQ(pixelsPerMetre(96), 3779);
    EXPECT_EQ(pixelsPerMetre(300), 11810);
    EXPECT_EQ(pixelsPerMetre(72), 2834);
}

TEST(PngWriter, FileIsTopDownRgbOfTheBottomUpFrame)
{
    const std::vector<uint8_t> frame = gradientFrame(7, 5);
    const std::string path = outputPath("frame.png");
    ASSERT_EQ(writePngFile(path, frame.data(), 7, 5), WriteResult::Written);
    const cv::Mat read = cv::imread(path, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(read.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(read, topDown(frame, 7, 5), cv::NORM_INF), 0.0);
    // OpenCV gives blue-green-red, so channel 2 is red. The expected byte is number 86 of the
    // frame: 86 * 7 + 3 = 605, stored as 93.
    EXPECT_EQ(read.at<cv::Vec3b>(0, 0)[2], frame[4 * 7 * 3 + 2]) << "first file row: last input row, red its third byte";
    EXPECT_EQ(writePngFile(outputPath("no/such/folder.png"), frame.data(), 7, 5), WriteResult::CannotCreate);
}

TEST(PngWriter, WritesOnSeveralThreadsAtOnce)
{
    std::vector<std::thread> writers;
    // Sized before the threads start, so each one writes its own element without a lock. The
    // threads also have a file each and share only the frames, which they just read.
    std::vector<WriteResult> results(4);
    const std::vector<uint8_t> small = gradientFrame(64, 48);
    const std::vector<uint8_t> large = gradientFrame(320, 240);
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([&, i] {
            // Odd threads write the large frame and even ones the small, so that calls with
            // different sizes overlap.
            for (int round = 0; round < 5; ++round)
                results[static_cast<size_t>(i)] = writePngFile(outputPath("thread" + std::to_string(i) + ".png"),
                                                               (i % 2 ? large : small).data(), i % 2 ? 320 : 64,
                                                               i % 2 ? 240 : 48);
        });
    for (std::thread& writer : writers)
        writer.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[static_cast<size_t>(i)], WriteResult::Written);
        const cv::Mat read = cv::imread(outputPath("thread" + std::to_string(i) + ".png"), cv::IMREAD_UNCHANGED);
        const cv::Mat expected = i % 2 ? topDown(large, 320, 240) : topDown(small, 64, 48);
        ASSERT_EQ(read.size(), expected.size()) << i;
        EXPECT_EQ(cv::norm(read, expected, cv::NORM_INF), 0.0) << i;
    }
}

TEST(JpegWriter, QualityIsClampedAndDensityIsInDotsPerInch)
{
    const std::vector<uint8_t> frame = gradientFrame(16, 8);
    struct Pair {
        int asked;
        int written;
    };
    // Clamping is shown by equal files: asking for 0 or -20 must give the same bytes as quality 1,
    // and 250 the same as 100.
    for (const Pair& p : {Pair{0, 1}, Pair{-20, 1}, Pair{250, 100}}) {
        ASSERT_EQ(writeJpegFile(outputPath("asked.jpg"), frame.data(), 16, 8, 300, p.asked), 1);
        ASSERT_EQ(writeJpegFile(outputPath("written.jpg"), frame.data(), 16, 8, 300, p.written), 1);
        EXPECT_EQ(readFile(outputPath("asked.jpg")), readFile(outputPath("written.jpg"))) << p.asked;
    }
    const std::vector<uint8_t> bytes = readFile(outputPath("asked.jpg"));
    // The checks below read up to byte 17.
    ASSERT_GT(bytes.size(), 18u);
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 10), "JFIF");
    EXPECT_EQ(bytes[13], 1) << "density unit: dots per inch";
    // JPEG stores its numbers high byte first, unlike BMP: 300 is 1 and 44, and 1 * 256 + 44 =
    // 300.
    EXPECT_EQ(bytes[14] << 8 | bytes[15], 300);
    EXPECT_EQ(bytes[16] << 8 | bytes[17], 300);
}

TEST(JpegWriter, FileIsTopDownAndFailuresAreShown)
{
    std::vector<uint8_t> frame(32 * 16 * 3);
    // Bottom-up: the first half of the buffer is the bottom of the picture.
    for (size_t i = 0; i < frame.size(); i += 3) {
        // The frame has 1536 bytes, so the first 768, eight rows of 96, are the mostly blue bottom
        // half; the rest is the mostly red top.
        const bool bottom = i < frame.size() / 2;
        frame[i] = bottom ? 200 : 10;
        frame[i + 1] = 30;
        frame[i + 2] = bottom ? 20 : 220;
    }
    ASSERT_EQ(writeJpegFile(outputPath("halves.jpg"), frame.data(), 32, 16, 96, 95), 1);
    const cv::Mat read = cv::imread(outputPath("halves.jpg"));
    // Rows 2 and 13 lie well inside their halves, away from the colour border between rows 7 and 8
    // where compression blurs most.
    const cv::Vec3b top = read.at<cv::Vec3b>(2, 16);
    const cv::Vec3b bottom = read.at<cv::Vec3b>(13, 16);
    EXPECT_NEAR(top[2], 220, 12);
    EXPECT_NEAR(top[0], 10, 12);
    EXPECT_NEAR(bottom[0], 200, 12);
    EXPECT_NEAR(bottom[2], 20, 12);

    // Made after the successful write and before the failing ones, so that the two texts expected
    // below are those of the missing folder and the null frame, in call order.
    platform::MessageBoxCapture boxes;
    EXPECT_EQ(writeJpegFile(outputPath("no/such/folder.jpg"), frame.data(), 32, 16, 96, 95), 0);
    EXPECT_EQ(writeJpegFile(outputPath("none.jpg"), nullptr, 32, 16, 96, 95), 0);
    ASSERT_EQ(boxes.texts().size(), 2u);
    EXPECT_EQ(boxes.texts()[0], "JpegFile :\nCan't open " + outputPath("no/such/folder.jpg") + "\n");
    EXPECT_EQ(boxes.texts()[1], "No Image!");
}

}  // namespace
