/*
 * Checks the steps from a loaded picture to a mask of marked pixels, each on small images whose
 * results can be worked out by hand. A QImage becomes a blue-green-red or grey matrix, one 8-bit
 * plane is taken from it, the plane's histogram gives an automatic threshold, and a range of
 * values then yields the mask and the coloured display. Unsuitable input is answered with an empty
 * matrix or with false, and the tests pin that down beside the normal results.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "Segmentation.h"

using namespace Tallomir;

namespace {

// An 8-bit grey image, half of it at one value and half at another.
cv::Mat twoLevels(int dark, int bright, int rows = 10, int cols = 20)
{
    cv::Mat plane(rows, cols, CV_8UC1, cv::Scalar(dark));
    // colRange is a view on the same pixels, so setting it writes into the plane itself.
    plane.colRange(cols / 2, cols).setTo(bright);
    return plane;
}

}  // namespace

TEST(Segmentation, GreyIsTheIntegerFormulaOfBlueGreenRed)
{
    // Arguments run blue, green, red. The usual weights give 0.114 * 10 + 0.587 * 20 + 0.299 * 30
    // = 21.85, so the expected 21 means that the fraction is dropped.
    EXPECT_EQ(greyOf(10, 20, 30), 21);
    EXPECT_EQ(greyOf(255, 255, 255), 255);
    EXPECT_EQ(greyOf(255, 0, 0), 29);
    cv::Mat pixel(1, 1, CV_8UC3, cv::Scalar(10, 20, 30));
    EXPECT_EQ(channelPlane(pixel, Channel::Gray).at<uchar>(0, 0), 21);
    EXPECT_EQ(channelPlane(pixel, Channel::Blue).at<uchar>(0, 0), 10);
    EXPECT_EQ(channelPlane(pixel, Channel::Green).at<uchar>(0, 0), 20);
    EXPECT_EQ(channelPlane(pixel, Channel::Red).at<uchar>(0, 0), 30);
    // A grey source has no red plane, and 16-bit data is refused even for grey; both give an empty
    // matrix.
    EXPECT_TRUE(channelPlane(cv::Mat(1, 1, CV_8UC1), Channel::Red).empty());
    EXPECT_TRUE(channelPlane(cv::Mat(1, 1, CV_16UC1), Channel::Gray).empty());
}

TEST(Segmentation, ImagesBecomeBlueGreenRedOrGrey)
{
    QImage colour(3, 2, QImage::Format_RGB32);
    colour.fill(qRgb(30, 20, 10));
    const cv::Mat source = countingSource(colour);
    ASSERT_EQ(source.type(), CV_8UC3);
    // The last pixel of the last row, which would be wrong if the four-byte pixels or the row
    // length were misread. The channel order is turned round from Qt's red, green, blue.
    EXPECT_EQ(source.at<cv::Vec3b>(1, 2), cv::Vec3b(10, 20, 30));
    QImage grey(3, 2, QImage::Format_Grayscale8);
    grey.fill(77);
    EXPECT_EQ(countingSource(grey).type(), CV_8UC1);
    QImage deep(3, 2, QImage::Format_Grayscale16);
    deep.fill(Qt::white);
    const cv::Mat reduced = countingSource(deep);
    ASSERT_EQ(reduced.type(), CV_8UC1) << "16-bit grey counts at 8 bits";
    EXPECT_EQ(reduced.at<uchar>(1, 2), 255);
    EXPECT_TRUE(countingSource(QImage()).empty());
}

TEST(Segmentation, HistogramCountsEveryValueUpTo255)
{
    const Histogram white = histogramOf(cv::Mat(4, 5, CV_8UC1, cv::Scalar(255)));
    // Bins hold shares of all pixels, not counts: 20 of 20 gives 1.
    EXPECT_FLOAT_EQ(white.bins[255], 1.0f) << "the value 255 went uncounted";
    EXPECT_FLOAT_EQ(white.totalMean, 255.0f);
    const Histogram halves = histogramOf(twoLevels(10, 200));
    EXPECT_FLOAT_EQ(halves.bins[10], 0.5f);
    EXPECT_FLOAT_EQ(halves.bins[200], 0.5f);
    // 0.5 * 10 + 0.5 * 200 = 105.
    EXPECT_FLOAT_EQ(halves.totalMean, 105.0f);
}

TEST(Segmentation, OtsuSplitsBimodalDataBetweenItsModes)
{
    cv::Mat plane(40, 40, CV_8UC1);
    // The left half spreads over 40 to 48 and the right over 180 to 188. Each cut from 48 to 179
    // separates them equally well.
    for (int y = 0; y < plane.rows; ++y)
        for (int x = 0; x < plane.cols; ++x)
            plane.at<uchar>(y, x) = static_cast<uchar>((x < 20 ? 40 : 180) + (x + y) % 9);
    int threshold = 0;
    ASSERT_TRUE(otsuThreshold(histogramOf(plane), 0, 255, threshold));
    EXPECT_GE(threshold, 48);
    EXPECT_LT(threshold, 180);
    // The first largest variance: the top of the dark mode.
    EXPECT_EQ(threshold, 48);

    // The output must keep its old value when no threshold is found, so it starts at a number that
    // no search here would give.
    int unchanged = 7;
    EXPECT_FALSE(otsuThreshold(histogramOf(cv::Mat(3, 3, CV_8UC1, cv::Scalar(0))), 0, 255, unchanged));
    EXPECT_FALSE(otsuThreshold(histogramOf(cv::Mat(3, 3, CV_8UC1, cv::Scalar(90))), 0, 255, unchanged));
    EXPECT_EQ(unchanged, 7) << "one value has no second class";
}

// Rounding can put every pixel on the dark side (share 1) while the means still differ: that
// bin's variance would be infinite and win over the real split.
TEST(Segmentation, OtsuSkipsBinsWithoutASecondClass)
{
    Histogram histogram;
    // 0.25 and 0.75 are exact in a float, so the dark share is exactly 1 at bin 100 although bin
    // 250 still holds something. The dark mean there is 80 and the total mean 80.025, which would
    // mean dividing a small difference by zero.
    histogram.bins[20] = 0.25f;
    histogram.bins[100] = 0.75f;
    histogram.bins[250] = 0.0001f;
    // The bins are filled by hand here, so the mean that the search relies on has to be added up
    // as well.
    for (int i = 0; i < 256; ++i)
        histogram.totalMean += i * histogram.bins[static_cast<size_t>(i)];
    int threshold = 0;
    ASSERT_TRUE(otsuThreshold(histogram, 0, 255, threshold));
    EXPECT_EQ(threshold, 20);
}

TEST(Segmentation, RangeTypes)
{
    EXPECT_EQ(thresholdRange(120, 0, kDarkArea), std::make_pair(0, 120));
    EXPECT_EQ(thresholdRange(120, 0, kBrightArea), std::make_pair(120, 255));
    EXPECT_EQ(thresholdRange(200, 50, kIntermediateRange), std::make_pair(50, 200));
    // 263 keeps its low byte, 263 - 256 = 7. A range type that is not known, such as 9 below,
    // gives 0 to 0.
    EXPECT_EQ(thresholdRange(256 + 7, 0, kDarkArea), std::make_pair(0, 7)) << "thresholds are bytes";
    EXPECT_EQ(thresholdRange(1, 2, 9), std::make_pair(0, 0));

    cv::Mat plane(1, 5, CV_8UC1);
    // One value on each limit and one just outside it: both limits belong to the range.
    const uchar values[] = {49, 50, 120, 200, 201};
    std::copy(std::begin(values), std::end(values), plane.data);
    cv::Mat display, mask;
    ASSERT_TRUE(applyThreshold(plane, Channel::Gray, 50, 200, QColor(255, 0, 0), display, mask));
    // The comparison is non-zero wherever the two masks differ, so a count of 0 means they are
    // equal.
    EXPECT_EQ(cv::countNonZero(mask != (cv::Mat_<uchar>(1, 5) << 0, 255, 255, 255, 0)), 0) << mask;
    EXPECT_EQ(display.at<cv::Vec3b>(0, 2), cv::Vec3b(0, 0, 255)) << "marked pixels are in the mask colour";
    // The display has three channels even for a grey source, with the grey repeated in each.
    EXPECT_EQ(display.at<cv::Vec3b>(0, 0), cv::Vec3b(49, 49, 49));
}

TEST(Segmentation, ThresholdsTheChosenColourByte)
{
    // A blue pixel on the left and a red one on the right, so a mix-up of the channel order would
    // mark the wrong one.
    cv::Mat source(1, 2, CV_8UC3, cv::Scalar(200, 10, 10));
    source.at<cv::Vec3b>(0, 1) = cv::Vec3b(10, 10, 200);
    cv::Mat display, mask;
    ASSERT_TRUE(applyThreshold(source, Channel::Red, 100, 255, QColor(0, 255, 0), display, mask));
    EXPECT_EQ(mask.at<uchar>(0, 0), 0);
    EXPECT_EQ(mask.at<uchar>(0, 1), 255);
    EXPECT_EQ(display.at<cv::Vec3b>(0, 0), cv::Vec3b(200, 10, 10));
    EXPECT_FALSE(applyThreshold(cv::Mat(1, 1, CV_16UC1), Channel::Gray, 0, 10, Qt::red, display, mask));
}

TEST(Segmentation, RegionStatisticsStayInsideTheImage)
{
    cv::Mat plane(10, 10, CV_8UC1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            plane.at<uchar>(y, x) = static_cast<uchar>(10 * x + y);
    RegionStatistics statistics;
    ASSERT_TRUE(regionStatistics(plane, QRect(2, 3, 2, 2), statistics));
    EXPECT_EQ(statistics.minimum, 23);
    EXPECT_EQ(statistics.maximum, 34);
    // 114 / 4 is 28 in integers; the mean is cut off, not rounded.
    EXPECT_EQ(statistics.mean, (23 + 24 + 33 + 34) / 4);

    RegionStatistics clipped;
    // The rectangle covers -5 to 0 both ways, so just the pixel (0, 0) is left after clipping. A
    // region with nothing inside the image, or without size, returns false.
    ASSERT_TRUE(regionStatistics(plane, QRect(-5, -5, 6, 6), clipped));
    EXPECT_EQ(clipped.maximum, 0);
    EXPECT_FALSE(regionStatistics(plane, QRect(20, 20, 5, 5), clipped));
    EXPECT_FALSE(regionStatistics(plane, QRect(4, 4, 0, 0), clipped));
}
