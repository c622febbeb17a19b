/*
 * Checks conversion between QImage and cv::Mat in both directions. Comparing data pointers tells a
 * shared buffer from a copied one, and single pixel values show whether channels, rows and columns
 * kept their places. The Qimage2CvMat tests look at sharing, row stride and the matrix type for
 * several image formats. The CvMat2Qimage tests look at channel order, scaling of 16-bit elements,
 * the lifetime of a shared buffer and the types that give a null image.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "Image/Convert.h"

namespace {

// A width of 5 pads every RGB888 row (15 bytes) to 16.
QImage rgbRamp(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    // Green depends on x alone and blue on y alone, so a swapped row and column shows up as a
    // wrong colour. At 5 by 4 red peaks at 10 * 4 + 3 = 43; much wider images would overflow a
    // byte.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(10 * x + y, 100 + x, 200 - y));
    }
    return image;
}

}  // namespace

TEST(Qimage2CvMat, SharesRgbPixelsWithTheImagesRowStride)
{
    QImage image = rgbRamp(5, 4);
    cv::Mat matrix = Image::Qimage2CvMat(image);
    ASSERT_EQ(matrix.type(), CV_8UC3);
    // constBits is used because bits() may detach a shared image, and the pointer would then
    // belong to a new copy.
    EXPECT_EQ(matrix.data, image.constBits()) << "the pixels were copied";
    EXPECT_EQ(matrix.step, static_cast<size_t>(image.bytesPerLine()));
    // OpenCV indexes by row and then column, so (2, 3) is the pixel x = 3, y = 2: red 10 * 3 + 2 =
    // 32, green 103, blue 198.
    EXPECT_EQ(matrix.at<cv::Vec3b>(2, 3), cv::Vec3b(32, 103, 198)) << "not in red, green, blue order";
    matrix.at<cv::Vec3b>(1, 4) = cv::Vec3b(1, 2, 3);
    EXPECT_EQ(image.pixel(4, 1), qRgb(1, 2, 3)) << "a write through the matrix did not reach the image";
}

TEST(Qimage2CvMat, FormatsGiveTheirMatrixType)
{
    QImage palette(3, 2, QImage::Format_Indexed8);
    // Each index maps to the grey of the same value, so the stored index 77 is also the grey level
    // 77 expected from the matrix below.
    palette.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        palette.setColor(i, qRgb(i, i, i));
    palette.fill(77);
    const struct {
        const char* name;
        QImage image;
        int type;
        // True where the matrix must point at the image's own pixels, false where the format has
        // to be converted into new memory.
        bool shared;
    } cases[] = {
        {"Grayscale8", QImage(3, 2, QImage::Format_Grayscale8), CV_8UC1, true},
        {"Grayscale16", QImage(3, 2, QImage::Format_Grayscale16), CV_16UC1, true},
        {"RGB32", QImage(3, 2, QImage::Format_RGB32), CV_8UC4, true},
        {"ARGB32", QImage(3, 2, QImage::Format_ARGB32), CV_8UC4, true},
        {"grey palette", palette, CV_8UC1, true},
        {"RGB16", QImage(3, 2, QImage::Format_RGB16), CV_8UC3, false},
    };
    for (const auto& c : cases) {
        // The pixels of most of these images are never set, so only type, size and address may be
        // compared here.
        const cv::Mat matrix = Image::Qimage2CvMat(c.image);
        EXPECT_EQ(matrix.type(), c.type) << c.name;
        EXPECT_EQ(matrix.size(), cv::Size(3, 2)) << c.name;
        EXPECT_EQ(matrix.data == c.image.constBits(), c.shared) << c.name;
    }
    EXPECT_EQ(Image::Qimage2CvMat(palette).at<uchar>(1, 2), 77);
    QImage rgb16(2, 1, QImage::Format_RGB16);
    rgb16.fill(Qt::red);
    EXPECT_EQ(Image::Qimage2CvMat(rgb16).at<cv::Vec3b>(0, 1), cv::Vec3b(255, 0, 0));
    EXPECT_TRUE(Image::Qimage2CvMat(QImage()).empty());
}

TEST(CvMat2Qimage, BgrMatricesComeBackAsTheImageTheyCameFrom)
{
    const QImage original = rgbRamp(5, 4);
    cv::Mat bgr;
    // The conversion writes to a separate matrix, so the original stays intact for the comparison.
    cv::cvtColor(Image::Qimage2CvMat(original), bgr, cv::COLOR_RGB2BGR);
    const QImage back = Image::CvMat2Qimage(bgr, Image::kChannelsBgr);
    EXPECT_EQ(back.format(), QImage::Format_RGB888);
    EXPECT_EQ(back, original);
}

TEST(CvMat2Qimage, SixteenBitElementsAreScaledToEightBits)
{
    cv::Mat grey(1, 3, CV_16UC1);
    grey.at<ushort>(0, 0) = 0;
    // 65535 is 257 * 255, so 257 * v is the 16-bit form of the 8-bit value v: 25700 must come back
    // as 100.
    grey.at<ushort>(0, 1) = 257 * 100;
    grey.at<ushort>(0, 2) = 65535;
    const QImage image = Image::CvMat2Qimage(grey);
    ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(image.pixel(1, 0)), 100);
    EXPECT_EQ(qGray(image.pixel(2, 0)), 255);

    cv::Mat bgr(1, 1, CV_16UC3, cv::Scalar(257 * 10, 257 * 20, 257 * 30));
    EXPECT_EQ(Image::CvMat2Qimage(bgr, Image::kChannelsBgr).pixel(0, 0), qRgb(30, 20, 10));
}

TEST(CvMat2Qimage, AlignedEightBitMatricesAreSharedAndKeptAlive)
{
    QImage image;
    const uchar* data = nullptr;
    {
        // Eight one-byte pixels make rows of 8 bytes, a multiple of the four that QImage aligns
        // its rows to. The matrix header dies at the end of this block, so the reads after it work
        // only if the image holds on to the buffer.
        cv::Mat grey(3, 8, CV_8UC1, cv::Scalar(42));
        data = grey.data;
        image = Image::CvMat2Qimage(grey, Image::kChannelsAsTheyLie);
    }
    EXPECT_EQ(image.constBits(), data) << "the matrix was copied";
    EXPECT_EQ(qGray(image.pixel(7, 2)), 42) << "the image lost the matrix's data";

    // Rows of 5 bytes miss that alignment; only the pixel value is checked, not where it is
    // stored.
    const cv::Mat unaligned(3, 5, CV_8UC1, cv::Scalar(9));
    const QImage copied = Image::CvMat2Qimage(unaligned, Image::kChannelsAsTheyLie);
    EXPECT_EQ(qGray(copied.pixel(4, 2)), 9);
}

TEST(CvMat2Qimage, OtherTypesGiveANullImage)
{
    EXPECT_TRUE(Image::CvMat2Qimage(cv::Mat(2, 2, CV_32FC1, cv::Scalar(1))).isNull());
    EXPECT_TRUE(Image::CvMat2Qimage(cv::Mat(2, 2, CV_8UC2, cv::Scalar(1))).isNull());
    EXPECT_TRUE(Image::CvMat2Qimage(cv::Mat()).isNull());
}
