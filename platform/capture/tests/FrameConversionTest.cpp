/*
 * Checks the conversions from camera formats to RGB24 and the tables that choose between them. The
 * tests build small pictures, convert them and turn the bottom-up output back with topDown(), so
 * that it can be compared with an ordinary OpenCV image. Refusals are covered beside the good
 * cases: odd widths, short rows or buffers, broken JPEG data and unknown pixel formats.
 */
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include <platform/capture/FrameConversion.h>
#include <platform/capture/MediaFormat.h>

#include "V4l2Formats.h"

using namespace platform::capture;

namespace {

// The RGB24 output as a top-down OpenCV image, for comparisons.
cv::Mat topDown(const std::vector<std::uint8_t>& rgb24, int width, int height)
{
    // Wraps the bytes without copying them, and the step skips each row's padding. The const_cast
    // is needed for the constructor alone: the flip reads this image and writes to a new one, so
    // the result does not refer to rgb24.
    cv::Mat bottomUp(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb24.data()), static_cast<size_t>(dibStride(width)));
    cv::Mat result;
    cv::flip(bottomUp, result, 0);
    return result;
}

// A picture with a different colour in each quarter and a gradient, so flips, swaps and
// shifts show.
cv::Mat quarters(int width, int height)
{
    cv::Mat bgr(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            // Green grows from left to right, so a shift by a column shows: at width 64 it runs
            // from 0 to 63 * 200 / 64 = 196.
            const auto g = static_cast<uchar>(x * 200 / width);
            // The values are in blue, green, red order: red at the top left, green at the top
            // right, blue at the bottom left and near white at the bottom right.
            bgr.at<cv::Vec3b>(y, x) = bottom ? (right ? cv::Vec3b(240, 240, 240) : cv::Vec3b(220, g, 30))
                                              : (right ? cv::Vec3b(30, 200, g) : cv::Vec3b(20, g, 230));
        }
    }
    return bgr;
}

// Removes every DHT segment, as motion-JPEG cameras send their frames.
std::vector<uchar> withoutHuffmanTables(const std::vector<uchar>& jpeg)
{
    // The first two bytes are the start-of-image marker, which has no length field and so is
    // copied apart from the loop.
    std::vector<uchar> stripped(jpeg.begin(), jpeg.begin() + 2);
    size_t at = 2;
    // Walks the header segments: 0xFF, a marker byte, then a two-byte length. It ends at 0xDA, the
    // start of scan, because the compressed data after it is not divided into such segments.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        // The big-endian length counts its own two bytes but not the marker, hence the 2 added:
        // bytes 00 43 mean 67, so the next segment starts 69 bytes on.
        const size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]) + 2;
        if (jpeg[at + 1] != 0xC4)
            stripped.insert(stripped.end(), jpeg.begin() + static_cast<long>(at), jpeg.begin() + static_cast<long>(at + length));
        at += length;
    }
    stripped.insert(stripped.end(), jpeg.begin() + static_cast<long>(at), jpeg.end());
    return stripped;
}

}  // namespace

// Four pixels of Y0 U Y1 V with studio-range levels: black, white, and saturated red and
// blue of BT.601.
TEST(FrameConversion, Yuy2BecomesBottomUpBgrWithPaddedRows)
{
    const int width = 2;
    const int height = 2;
    const std::uint8_t yuy2[] = {16, 128, 235, 128,   // row 0: black, white
                                 81, 90, 81, 240};    // row 1: red, red
    // The 0xAB filling shows which bytes stay untouched. A row of two pixels takes 6 bytes padded
    // to 8, so index 6 is the first padding byte.
    std::vector<std::uint8_t> rgb24(static_cast<size_t>(dibStride(width) * height), 0xAB);
    ASSERT_TRUE(convertYuy2ToRgb24(yuy2, 4, width, height, rgb24.data()));
    const cv::Mat image = topDown(rgb24, width, height);
    const auto near = [](cv::Vec3b got, cv::Vec3b want) {
        for (int c = 0; c < 3; ++c) {
            // Allows two levels per channel for rounding in the colour conversion. The bytes widen
            // to int before the subtraction, so a negative difference does not wrap.
            if (std::abs(got[c] - want[c]) > 2)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(near(image.at<cv::Vec3b>(0, 0), {0, 0, 0})) << image.at<cv::Vec3b>(0, 0);
    EXPECT_TRUE(near(image.at<cv::Vec3b>(0, 1), {255, 255, 255})) << image.at<cv::Vec3b>(0, 1);
    EXPECT_TRUE(near(image.at<cv::Vec3b>(1, 0), {0, 0, 255})) << image.at<cv::Vec3b>(1, 0);
    // The sample's first row is the image's bottom row.
    EXPECT_TRUE(near({rgb24[0], rgb24[1], rgb24[2]}, {0, 0, 255}));
    EXPECT_EQ(rgb24[6], 0xAB) << "padding of a 2-pixel row";
    // Two neighbouring pixels share one U and one V, so a width of 3 would end in half a pair.
    EXPECT_FALSE(convertYuy2ToRgb24(yuy2, 4, 3, 1, rgb24.data())) << "odd width";
    // Two YUY2 pixels take 4 bytes, so a row length of 2 cannot hold them.
    EXPECT_FALSE(convertYuy2ToRgb24(yuy2, 2, 2, 2, rgb24.data())) << "short stride";
}

TEST(FrameConversion, Bgr24TopDownIsTurnedBottomUp)
{
    // Six pixels make 18 bytes, padded to 20 in the output but not in the source, so mixing up the
    // two row lengths would show.
    const cv::Mat picture = quarters(6, 4);
    std::vector<std::uint8_t> rgb24(static_cast<size_t>(dibStride(6) * 4));
    ASSERT_TRUE(convertBgrTopDownToRgb24(picture.data, static_cast<int>(picture.step), 6, 4, rgb24.data()));
    // NORM_INF is the largest difference in any channel of any pixel; zero demands an exact copy,
    // as no colour conversion takes place.
    EXPECT_EQ(cv::norm(topDown(rgb24, 6, 4), picture, cv::NORM_INF), 0.0);
}

TEST(FrameConversion, MjpgDecodesWithAndWithoutHuffmanTables)
{
    const int width = 64;
    const int height = 48;
    const cv::Mat picture = quarters(width, height);
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95}));
    // JPEG loses detail, so the frames are compared with OpenCV's own decoding and not with the
    // picture that was encoded.
    const cv::Mat reference = cv::imdecode(jpeg, cv::IMREAD_COLOR);

    // The stripped frame can be decoded only if the decoder supplies the standard Huffman tables
    // itself.
    for (const std::vector<uchar>& frame : {jpeg, withoutHuffmanTables(jpeg)}) {
        std::vector<std::uint8_t> rgb24(static_cast<size_t>(dibStride(width) * height));
        std::string error;
        ASSERT_TRUE(decodeMjpgToRgb24(frame.data(), frame.size(), width, height, rgb24.data(), &error)) << error;
        EXPECT_LE(cv::norm(topDown(rgb24, width, height), reference, cv::NORM_INF), 1.0);
    }
    // Shows that the helper did remove something; otherwise the second pass would merely repeat
    // the first.
    EXPECT_LT(withoutHuffmanTables(jpeg).size(), jpeg.size());
}

TEST(FrameConversion, BrokenMjpgFramesFailWithAReason)
{
    const cv::Mat picture = quarters(64, 48);
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg));
    std::vector<std::uint8_t> rgb24(static_cast<size_t>(dibStride(64) * 48));
    // The first half still begins like a proper JPEG, so a look at the leading bytes is not enough
    // to reject it.
    const std::vector<uchar> truncated(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    const std::vector<uchar> garbage(200, 0x5A);
    const struct {
        const char* what;
        const std::vector<uchar>& bytes;
        int width;
    } cases[] = {{"truncated", truncated, 64}, {"not a JPEG", garbage, 64}, {"another size", jpeg, 32}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeMjpgToRgb24(c.bytes.data(), c.bytes.size(), c.width, 48, rgb24.data(), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Leaves out the error argument as well, so a failure without anywhere to put the reason is
    // covered.
    EXPECT_FALSE(decodeMjpgToRgb24(nullptr, 0, 64, 48, rgb24.data()));
}

TEST(V4l2Formats, PixelFormatsMapToTheSubtypesTheLayerConverts)
{
    EXPECT_EQ(subtypeOfPixelFormat(V4L2_PIX_FMT_YUYV), kSubtypeYuy2);
    EXPECT_EQ(subtypeOfPixelFormat(V4L2_PIX_FMT_MJPEG), kSubtypeMjpg);
    EXPECT_EQ(subtypeOfPixelFormat(V4L2_PIX_FMT_JPEG), kSubtypeMjpg);
    EXPECT_EQ(subtypeOfPixelFormat(V4L2_PIX_FMT_BGR24), kSubtypeRgb24);
    // V4L2's RGB24 stores red first, while the RGB24 subtype holds blue first, so BGR24 is the one
    // that matches it.
    EXPECT_FALSE(subtypeOfPixelFormat(V4L2_PIX_FMT_RGB24).has_value());
    EXPECT_FALSE(subtypeOfPixelFormat(V4L2_PIX_FMT_NV12).has_value());

    EXPECT_EQ(pixelFormatOfSubtype(kSubtypeYuy2), V4L2_PIX_FMT_YUYV);
    // MJPEG and JPEG both map to MJPG, but the way back gives MJPEG, so JPEG does not survive a
    // round trip.
    EXPECT_EQ(pixelFormatOfSubtype(kSubtypeMjpg), V4L2_PIX_FMT_MJPEG);
    EXPECT_EQ(pixelFormatOfSubtype(kSubtypeRgb24), V4L2_PIX_FMT_BGR24);
    EXPECT_FALSE(pixelFormatOfSubtype(kSubtypeRgb32).has_value());
}

TEST(V4l2Formats, BuffersConvertByTheirPixelFormat)
{
    const int width = 8;
    const int height = 4;
    const cv::Mat picture = quarters(width, height);
    std::vector<std::uint8_t> rgb24(static_cast<size_t>(dibStride(width) * height));
    // The buffer fits exactly: 8 * 4 pixels of 3 bytes are 96, the same as a stride of 24 times 4
    // rows.
    EXPECT_TRUE(convertV4l2Buffer(V4L2_PIX_FMT_BGR24, picture.data, picture.total() * 3, width * 3, width, height,
                                  rgb24.data()));
    EXPECT_EQ(cv::norm(topDown(rgb24, width, height), picture, cv::NORM_INF), 0.0);
    // With 95 of the 96 bytes the last row is incomplete, and the whole frame is refused.
    EXPECT_FALSE(convertV4l2Buffer(V4L2_PIX_FMT_BGR24, picture.data, picture.total() * 3 - 1, width * 3, width, height,
                                   rgb24.data()))
        << "a short buffer";
    // There are more than enough bytes for the given stride and height, so the refusal comes from
    // the pixel format and not from the size.
    EXPECT_FALSE(convertV4l2Buffer(V4L2_PIX_FMT_NV12, picture.data, picture.total() * 3, width, width, height,
                                   rgb24.data()));
}
