/*
 * Carries a picture from QImage to a mask of objects. countingSource() fixes the pixel layout the
 * other functions expect, channelPlane() reduces it to one byte per pixel, and histogramOf() and
 * otsuThreshold() propose a threshold from that plane. thresholdRange() turns two thresholds into
 * an inclusive range, and applyThreshold() marks the pixels inside it. The functions keep no state
 * between calls, so callers have to check for the empty matrix or the false that reports unusable
 * input.
 */
#include "Segmentation.h"

#include <Image/Convert.h>

#include <QImage>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace Tallomir {

cv::Mat countingSource(const QImage& image)
{
    if (image.isNull())
        return cv::Mat();
    if (image.format() == QImage::Format_Grayscale8)
        return Image::Qimage2CvMat(image).clone();
    // Thresholds, histogram and mask work on 8-bit levels: deeper grey counts at 8 bits.
    const bool grey = image.format() == QImage::Format_Grayscale16
                      || (image.format() == QImage::Format_Indexed8 && image.isGrayscale());
    // The clone copies the pixels while the converted temporary still exists, so the matrix does
    // not depend on it.
    if (grey)
        return Image::Qimage2CvMat(image.convertToFormat(QImage::Format_Grayscale8)).clone();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat bgr;
    cv::cvtColor(Image::Qimage2CvMat(rgb), bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

cv::Mat channelPlane(const cv::Mat& source, Channel channel)
{
    if (source.depth() != CV_8U || source.empty())
        return cv::Mat();
    // The grey plane of a one-channel source shares its pixels with the source, so writing into it
    // would change the image.
    if (source.channels() == 1)
        return channel == Channel::Gray ? source : cv::Mat();
    if (source.channels() != 3)
        return cv::Mat();
    if (channel != Channel::Gray) {
        cv::Mat plane;
        cv::extractChannel(source, plane, channel == Channel::Blue ? 0 : channel == Channel::Green ? 1 : 2);
        return plane;
    }
    cv::Mat grey(source.size(), CV_8UC1);
    // The weights in greyOf() add up to 128, so white stays 255 after the shift by 7; pure red
    // gives 38 * 255 >> 7 = 75.
    cv::parallel_for_(cv::Range(0, source.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const cv::Vec3b* in = source.ptr<cv::Vec3b>(y);
            uchar* out = grey.ptr<uchar>(y);
            for (int x = 0; x < source.cols; ++x)
                out[x] = static_cast<uchar>(greyOf(in[x][0], in[x][1], in[x][2]));
        }
    });
    return grey;
}

Histogram histogramOf(const cv::Mat& plane)
{
    Histogram histogram;
    if (plane.empty() || plane.type() != CV_8UC1)
        return histogram;
    cv::Mat counts;
    const int channels[] = {0};
    const int sizes[] = {256};
    // The upper end is exclusive: 256 includes the value 255.
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&plane, 1, channels, cv::Mat(), counts, 1, sizes, ranges, true, false);
    // Dividing by the pixel count makes the bins add up to about 1, which otsuThreshold() relies
    // on when it takes 1 - omega as the share of the other side.
    const float pixels = static_cast<float>(plane.total());
    for (int i = 0; i < 256; ++i) {
        histogram.bins[static_cast<size_t>(i)] = counts.at<float>(i) / pixels;
        histogram.totalMean += static_cast<float>(i) * histogram.bins[static_cast<size_t>(i)];
    }
    return histogram;
}

bool otsuThreshold(const Histogram& histogram, int first, int last, int& result)
{
    if (histogram.totalMean == 0.0f)
        return false;
    first = std::max(first, 0);
    last = std::min(last, 255);
    float omega = 0;
    float mu = 0;
    float best = 0;
    bool found = false;
    for (int i = first; i <= last; ++i) {
        const float share = histogram.bins[static_cast<size_t>(i)];
        omega += share;
        mu += static_cast<float>(i) * share;
        // With every pixel on one side there is no second class; rounding can make that side
        // 1 exactly while the means still differ, which would give an infinite variance.
        if (omega <= 0.0f || omega >= 1.0f)
            continue;
        // Half the pixels at 10 and half at 200 give a total mean of 105. At i = 10 omega is 0.5
        // and mu 5, so x = 47.5 and the variance is 9025. Bins 11 to 199 are empty and only tie,
        // and the strict comparison keeps 10.
        const float x = omega * histogram.totalMean - mu;
        const float variance = x * x / (omega * (1.0f - omega));
        if (best < variance) {
            best = variance;
            result = i;
            found = true;
        }
    }
    return found;
}

std::pair<int, int> thresholdRange(int a, int b, int rangeType)
{
    a &= 0xff;
    b &= 0xff;
    switch (rangeType) {
    case kDarkArea:
        return {0, a};
    case kBrightArea:
        return {a, 255};
    case kIntermediateRange:
        // The two thresholds may stand either way round: 200 and 50 give [50, 200].
        return {std::min(a, b), std::max(a, b)};
    default:
        return {0, 0};
    }
}

bool applyThreshold(const cv::Mat& source, Channel channel, int low, int high, const QColor& maskColour,
                    cv::Mat& display, cv::Mat& mask)
{
    const cv::Mat plane = channelPlane(source, channel);
    if (plane.empty())
        return false;
    // create() keeps a buffer that already has the size and type, so repeated thresholding of one
    // image allocates nothing new here; the loop rewrites every pixel.
    display.create(source.size(), CV_8UC3);
    mask.create(source.size(), CV_8UC1);
    const cv::Vec3b marked(static_cast<uchar>(maskColour.blue()), static_cast<uchar>(maskColour.green()),
                           static_cast<uchar>(maskColour.red()));
    // An iteration writes only its own row of mask and display, so the bands can run in parallel
    // without locking.
    cv::parallel_for_(cv::Range(0, source.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* values = plane.ptr<uchar>(y);
            uchar* maskRow = mask.ptr<uchar>(y);
            cv::Vec3b* out = display.ptr<cv::Vec3b>(y);
            for (int x = 0; x < source.cols; ++x) {
                const bool inside = low <= values[x] && values[x] <= high;
                maskRow[x] = inside ? 255 : 0;
                if (inside)
                    out[x] = marked;
                else if (source.channels() == 1)
                    out[x] = cv::Vec3b(values[x], values[x], values[x]);
                else
                    out[x] = source.at<cv::Vec3b>(y, x);
            }
        }
    });
    return true;
}

bool regionStatistics(const cv::Mat& plane, const QRect& rectangle, RegionStatistics& statistics)
{
    // The clipping has to come before the region is taken, since OpenCV rejects a rectangle that
    // reaches outside the matrix.
    const QRect clipped = rectangle & QRect(0, 0, plane.cols, plane.rows);
    if (plane.empty() || clipped.isEmpty())
        return false;
    const cv::Mat region = plane(cv::Rect(clipped.x(), clipped.y(), clipped.width(), clipped.height()));
    double minimum = 0;
    double maximum = 0;
    cv::minMaxLoc(region, &minimum, &maximum);
    // A 32-bit sum would overflow from about 8.4 million white pixels on.
    long long sum = 0;
    for (int y = 0; y < region.rows; ++y) {
        const uchar* row = region.ptr<uchar>(y);
        for (int x = 0; x < region.cols; ++x)
            sum += row[x];
    }
    statistics.minimum = static_cast<int>(minimum);
    statistics.maximum = static_cast<int>(maximum);
    statistics.mean = static_cast<int>(sum / static_cast<long long>(region.total()));
    return true;
}

}  // namespace Tallomir
