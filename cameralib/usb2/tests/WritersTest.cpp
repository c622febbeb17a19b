/*
 * Writes one synthetic image through the BMP, PNG, JPEG and raw writers and checks the results.
 * The image files are decoded again with OpenCV, so a writer is judged by an independent reader.
 * testImage gives each region its own colour, and expectLayout samples one point in each, which
 * exposes flipped rows, swapped channels and skewed lines together. The other tests check file
 * sizes, overlapping PNG writes, failure codes with their messages, and the JPEG quality rule.
 * Files go under the folder named by OVIK_STATE_ROOT, which must be set and exist before the tests
 * run.
 */
#include "ImageWriters.h"
#include "PngFile.h"

#include <platform/MessageBox.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tqvorere {
namespace {

namespace fs = std::filesystem;

// A bottom-up blue-green-red image: top quarter green, below it left half red, right half blue.
std::vector<uint8_t> testImage(int width, int height)
{
    // Rows are packed without padding: at width 33 a row takes 99 bytes, where a BMP file needs
    // 100. The cast makes the whole product size_t instead of int.
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        // Row 0 in memory is the bottom line: at height 480 it gives y = 479, and row 479 gives y
        // = 0.
        const int y = height - 1 - row;  // image row as seen, top down
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bgr[(static_cast<size_t>(row) * width + x) * 3];
            // Integer division sets the border: at height 40 the lines y = 0 to 9 are green.
            if (y < height / 4) {
                p[0] = 0, p[1] = 255, p[2] = 0;
            } else if (x < width / 2) {
                // An odd width leaves the extra column to blue: at width 33, columns 0 to 15 are
                // red and 16 to 32 blue.
                p[0] = 0, p[1] = 0, p[2] = 255;
            } else {
                p[0] = 255, p[1] = 0, p[2] = 0;
            }
        }
    }
    return bgr;
}

// Fixture shared by the plain and the size-parameterised tests. It holds no state, so file() can
// be called from several threads at once as long as nobody changes the environment.
class Writers : public ::testing::Test {
protected:
    std::string file(const std::string& name) { return (fs::path(std::getenv("OVIK_STATE_ROOT")) / name).string(); }

    // Samples the middle of each colour area, far from the borders where JPEG blurs. A flipped
    // image puts red or blue at the green point, and exchanged channels swap red with blue. The
    // ASSERT lines leave only this helper, not the calling test.
    static void expectLayout(const cv::Mat& image, int width, int height, int tolerance)
    {
        // imread answers an unreadable file with an empty matrix instead of throwing, so this must
        // come before any pixel access.
        ASSERT_FALSE(image.empty());
        ASSERT_EQ(image.cols, width);
        ASSERT_EQ(image.rows, height);
        // OpenCV decodes to blue-green-red, hence the order b, g, r. The bytes promote to int, so
        // the differences can be negative before abs. Tolerance 0 demands exact values.
        const auto near = [tolerance](const cv::Vec3b& got, int b, int g, int r) {
            return std::abs(got[0] - b) <= tolerance && std::abs(got[1] - g) <= tolerance && std::abs(got[2] - r) <= tolerance;
        };
        // at() takes the row first, then the column. For 640 x 480 this is row 60, column 160,
        // halfway into the green band that ends at row 120.
        EXPECT_TRUE(near(image.at<cv::Vec3b>(height / 8, width / 4), 0, 255, 0)) << "top green: " << image.at<cv::Vec3b>(height / 8, width / 4);
        // For 640 x 480 this is row 360, column 160; the red half ends at column 320.
        EXPECT_TRUE(near(image.at<cv::Vec3b>(height * 3 / 4, width / 4), 0, 0, 255))
            << "left red: " << image.at<cv::Vec3b>(height * 3 / 4, width / 4);
        // For 640 x 480 this is row 360, column 480, in the middle of the blue half.
        EXPECT_TRUE(near(image.at<cv::Vec3b>(height * 3 / 4, width * 3 / 4), 255, 0, 0))
            << "right blue: " << image.at<cv::Vec3b>(height * 3 / 4, width * 3 / 4);
    }
};

struct Size {
    int width, height;
};

// Adds the Size parameter to the fixture, so that TEST_P cases can use file() and expectLayout
// while TEST_F tests stay on the plain Writers.
class WriterSizes : public Writers, public ::testing::WithParamInterface<Size> {};

TEST_P(WriterSizes, BmpPngAndJpegReadBackTheSameImage)
{
    const auto [width, height] = GetParam();
    const auto image = testImage(width, height);
    // An ASSERT, since after a failed write the read-back could pick up a file left by the
    // previous size or an earlier run.
    ASSERT_EQ(writeBmpFile(file("a.bmp"), image.data(), width, height), 1);
    expectLayout(cv::imread(file("a.bmp")), width, height, 0);
    ASSERT_TRUE(PngFile().write(file("a.png"), image.data(), width, height));
    expectLayout(cv::imread(file("a.png")), width, height, 0);
    ASSERT_EQ(writeJpegFile(file("a.jpg"), image.data(), width, height, 95), 1);
    // JPEG is lossy even at quality 95, so exact values can't be asked for. A tolerance of 40
    // still tells the colours apart, because any two of them differ by 255 in two channels.
    expectLayout(cv::imread(file("a.jpg")), width, height, 40);
}

// Widths whose rows are not a multiple of 4 bytes need padded BMP rows.
INSTANTIATE_TEST_SUITE_P(Widths, WriterSizes, ::testing::Values(Size{640, 480}, Size{642, 40}, Size{33, 64}));

// Each write keeps its libpng state to itself, so writes on several threads may overlap.
TEST_F(Writers, PngWritesOnSeveralThreadsAtOnce)
{
    // The four sizes differ, so a thread that picked up another's dimensions or rows would fail
    // the layout check.
    const Size sizes[] = {{64, 48}, {320, 240}, {33, 64}, {642, 40}};
    // Each thread writes only its own element, which needs no lock. A std::vector<bool> would not
    // do here, because its elements may share a byte.
    bool written[4] = {};
    std::vector<std::thread> writers;
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference, which holds since the threads are joined before these locals go away.
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([&, i] {
            const auto image = testImage(sizes[i].width, sizes[i].height);
            bool allWritten = true;
            // Five rounds overwrite the same file, to make overlap between threads likely. The
            // write stands left of &&, so later rounds still run after a failed one.
            for (int round = 0; round < 5; ++round)
                allWritten = PngFile().write(file("thread" + std::to_string(i) + ".png"), image.data(), sizes[i].width,
                                             sizes[i].height) && allWritten;
            written[i] = allWritten;
        });
    // The joins come before the results are read: they make the threads' stores to written visible
    // and ensure that the files are finished.
    for (std::thread& writer : writers)
        writer.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(written[i]) << "writer " << i;
        expectLayout(cv::imread(file("thread" + std::to_string(i) + ".png")), sizes[i].width, sizes[i].height, 0);
    }
}

// A row of 640 pixels is 1920 bytes, already a multiple of 4, so no padding is added: 1920 x 480 =
// 921600 bytes of pixels plus 54 bytes of headers make 921654.
TEST_F(Writers, BmpOf640x480HasTheDocumentedSize)
{
    const auto image = testImage(640, 480);
    ASSERT_EQ(writeBmpFile(file("b.bmp"), image.data(), 640, 480), 1);
    EXPECT_EQ(fs::file_size(file("b.bmp")), 921654u);
}

// Six bytes for a 3 x 2 frame mean one byte per pixel, and a file of exactly 6 bytes leaves no
// room for a header or row padding.
TEST_F(Writers, RawIsTheFrameWithoutHeader)
{
    const std::vector<uint8_t> raw = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(writeRawFile(file("c.raw"), raw.data(), 3, 2), 1);
    EXPECT_EQ(fs::file_size(file("c.raw")), 6u);
}

// Failure values differ by writer: -6 for BMP and raw, 0 for JPEG, false for PNG. Five calls fail
// but four texts are expected, and they are compared in order, so moving a call or adding a
// message to a writer breaks the last check.
TEST_F(Writers, UncreatableFilesReportTheirErrors)
{
    // Has to exist before the first failing call, so that the texts of all of them are collected.
    platform::MessageBoxCapture messages;
    const auto image = testImage(8, 8);
    // The parent folders do not exist and the writers are expected not to create them, which makes
    // every open fail.
    const std::string missing = file("no/such/folder/x");
    EXPECT_EQ(writeBmpFile(missing + ".bmp", image.data(), 8, 8), -6);
    EXPECT_EQ(writeRawFile(missing + ".raw", image.data(), 8, 8), -6);
    EXPECT_EQ(writeJpegFile(missing + ".jpg", image.data(), 8, 8, 80), 0);
    // Null pixels and an uncreatable path give the same return value; only the message text
    // separates the two causes.
    EXPECT_EQ(writeJpegFile(missing + ".jpg", nullptr, 8, 8, 80), 0);
    EXPECT_FALSE(PngFile().write(missing + ".png", image.data(), 8, 8));
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"can't create file", "can't create file",
                                                          "JpegFile :\nCan't open " + missing + ".jpg\n", "No Image!"}));
}

// 356 is 256 + 100, so its low byte is 100, and 250 fits in a byte but lies above the cap. 257
// shows that the byte is taken before capping: its low byte is 1, whereas capping first would give
// 100.
TEST(JpegQuality, LowByteWithZeroAsOneAndCappedAtHundred)
{
    EXPECT_EQ(effectiveJpegQuality(0), 1);
    EXPECT_EQ(effectiveJpegQuality(80), 80);
    EXPECT_EQ(effectiveJpegQuality(250), 100);
    EXPECT_EQ(effectiveJpegQuality(356), 100);
    EXPECT_EQ(effectiveJpegQuality(257), 1);
}

}  // namespace
}  // namespace tqvorere
