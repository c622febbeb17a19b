/*
 * Checks grey stretching and the colour corrections against results worked out by hand. The
 * stretching tests cover both depths, a separate destination and refused arguments. The colour
 * tests run tables of corrections, wrapped as functions on a QImage, over small RGB888 images:
 * neutral values must change nothing, known samples must give exact colours, and refused calls
 * must leave the pixels alone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Image/Adjust.h"

namespace {

QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

}  // namespace

TEST(SetGrayStretching, MapsTheLevelsOntoTheFullScale)
{
    // With levels 50..150, 10 and 50 give 0, 150 and 200 give 255, and 100 gives exactly 127.5,
    // which shows that halves round up.
    cv::Mat eight = (cv::Mat_<uchar>(1, 5) << 10, 50, 100, 150, 200);
    ASSERT_TRUE(Image::SetGrayStretching(eight, 50, 150));
    EXPECT_EQ(cv::countNonZero(eight != (cv::Mat_<uchar>(1, 5) << 0, 0, 128, 255, 255)), 0) << eight;

    // 130 rows: more than one band, the last one short.
    cv::Mat sixteen(130, 3, CV_16UC3, cv::Scalar(1100, 50, 20000));
    // 65535 / (13207 - 100) is exactly 5, so 1100 becomes 1000 x 5 = 5000, while 50 and 20000 lie
    // outside the levels and go to the ends.
    ASSERT_TRUE(Image::SetGrayStretching(sixteen, 100, 13207));
    // One row from each of the three 64-row bands.
    for (int y : {0, 64, 129})
        EXPECT_EQ(sixteen.at<cv::Vec3w>(y, 2), cv::Vec3w(5000, 0, 65535)) << "row " << y;
}

TEST(SetGrayStretching, IntoADestinationLeavesTheSourceAlone)
{
    const cv::Mat source(4, 4, CV_8UC1, cv::Scalar(100));
    cv::Mat destination;
    ASSERT_TRUE(Image::SetGrayStretching(source, destination, 50, 150));
    EXPECT_EQ(destination.type(), CV_8UC1);
    EXPECT_EQ(destination.at<uchar>(3, 3), 128);
    // The source must keep its 100 although the destination received 128.
    EXPECT_EQ(source.at<uchar>(3, 3), 100);
}

TEST(SetGrayStretching, RefusesWhatItCannotStretch)
{
    // Each case breaks one condition, so a failure points to the check concerned.
    const struct {
        const char* what;
        cv::Mat matrix;
        int low;
        int high;
    } cases[] = {
        {"low at high", cv::Mat(2, 2, CV_8UC1, cv::Scalar(7)), 100, 100},
        {"low above high", cv::Mat(2, 2, CV_8UC1, cv::Scalar(7)), 120, 100},
        {"high above 255", cv::Mat(2, 2, CV_8UC1, cv::Scalar(7)), 0, 256},
        {"negative low", cv::Mat(2, 2, CV_16UC1, cv::Scalar(7)), -1, 100},
        {"float elements", cv::Mat(2, 2, CV_32FC1, cv::Scalar(7)), 0, 100},
        {"empty", cv::Mat(), 0, 100},
    };
    for (const auto& c : cases) {
        // A deep copy, because the matrix passed by value still shares its elements with c.matrix.
        const cv::Mat before = c.matrix.clone();
        EXPECT_FALSE(Image::SetGrayStretching(c.matrix, c.low, c.high)) << c.what;
        EXPECT_EQ(cv::norm(c.matrix, before, cv::NORM_INF), 0.0) << c.what;
    }
}

TEST(ColourCorrections, NeutralValuesLeaveTheImageAsItIs)
{
    // Differing pixels in rows of 15 bytes plus one of padding, so a mix-up of channels, columns
    // or stride would show.
    const QImage original = [] {
        QImage image(5, 3, QImage::Format_RGB888);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                image.setPixel(x, y, qRgb(50 * x, 90 * y, 17 + x * y));
        return image;
    }();
    // Contrast 0 gives the factor 1 and gamma 100 the exponent 1, so their tables map each sample
    // to itself; zero hue and saturation return before any conversion.
    const std::function<bool(QImage&)> neutral[] = {
        [](QImage& i) { return Image::SetBrightnessContrast(i, 0, 0); },
        [](QImage& i) { return Image::SetGamma(i, 100); },
        [](QImage& i) { return Image::SetHueSaturation(i, 0, 0); },
        [](QImage& i) { return Image::SetRGB(i, 0, 0, 0); },
    };
    for (const auto& correction : neutral) {
        // Shares its pixels with the original until the correction asks for writable bits, which
        // detaches it; the original therefore remains a valid reference.
        QImage image = original;
        ASSERT_TRUE(correction(image));
        EXPECT_EQ(image, original);
    }
}

TEST(ColourCorrections, KnownSamples)
{
    // Brightness 100 shifts by 127.5, so 0 gives 128, 100 gives 228 and 200 is limited to 255.
    // Contrast 100 splits between 127 and 128. Half a turn takes red at 0 degrees to cyan at 180,
    // and without saturation each channel takes the largest one, 200.
    const struct {
        const char* what;
        QRgb input;
        std::function<bool(QImage&)> correction;
        QRgb expected;
    } cases[] = {
        {"brightness 100", qRgb(0, 100, 200), [](QImage& i) { return Image::SetBrightnessContrast(i, 100, 0); },
         qRgb(128, 228, 255)},
        {"contrast -100", qRgb(0, 100, 255), [](QImage& i) { return Image::SetBrightnessContrast(i, 0, -100); },
         qRgb(128, 128, 128)},
        {"contrast 20", qRgb(100, 128, 160), [](QImage& i) { return Image::SetBrightnessContrast(i, 0, 20); },
         qRgb(93, 128, 168)},
        {"contrast 100", qRgb(127, 128, 0), [](QImage& i) { return Image::SetBrightnessContrast(i, 0, 100); },
         qRgb(0, 255, 0)},
        {"gamma 200", qRgb(64, 0, 255), [](QImage& i) { return Image::SetGamma(i, 200); }, qRgb(128, 0, 255)},
        {"hue half a turn", qRgb(255, 0, 0), [](QImage& i) { return Image::SetHueSaturation(i, 100, 0); },
         qRgb(0, 255, 255)},
        {"no saturation", qRgb(200, 100, 50), [](QImage& i) { return Image::SetHueSaturation(i, 0, -100); },
         qRgb(200, 200, 200)},
        {"rgb offsets", qRgb(250, 5, 7), [](QImage& i) { return Image::SetRGB(i, 10, -10, 0); }, qRgb(255, 0, 7)},
    };
    for (const auto& c : cases) {
        QImage image = filled(5, 2, c.input);
        ASSERT_TRUE(c.correction(image)) << c.what;
        // The last pixel of the second row is read, so a correction that ignored the row stride or
        // stopped early would be noticed.
        EXPECT_EQ(image.pixel(4, 1), c.expected) << c.what << ": " << std::hex << image.pixel(4, 1);
    }
}

TEST(ColourCorrections, RefuseOtherFormatsAndValuesOutOfRange)
{
    // The values lie one step outside their ranges, which pins the limits themselves.
    const std::function<bool(QImage&)> refused[] = {
        [](QImage& i) { return Image::SetBrightnessContrast(i, 101, 0); },
        [](QImage& i) { return Image::SetBrightnessContrast(i, 0, -101); },
        [](QImage& i) { return Image::SetGamma(i, 0); },
        [](QImage& i) { return Image::SetHueSaturation(i, 0, 101); },
        [](QImage& i) { return Image::SetRGB(i, 0, 256, 0); },
    };
    for (const auto& correction : refused) {
        QImage image = filled(3, 3, qRgb(1, 2, 3));
        EXPECT_FALSE(correction(image));
        EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
    }
    // The gamma is valid here, so only the pixel format can cause the refusal.
    QImage argb(3, 3, QImage::Format_ARGB32);
    argb.fill(qRgb(1, 2, 3));
    EXPECT_FALSE(Image::SetGamma(argb, 120));
    QImage none;
    EXPECT_FALSE(Image::SetRGB(none, 1, 1, 1));
}
