#pragma once

#include <QColor>
#include <QRect>
#include <array>
#include <opencv2/core.hpp>

class QImage;

// Thresholding of one channel of an image into a mask of the objects to count.
namespace Tallomir {

// The channel thresholds read: the grey value, or one colour byte of a blue, green, red
// pixel (blue is byte 0).
enum class Channel { Gray, Red, Green, Blue };

// Range types: the values up to the first threshold, from it up, or between both.
enum RangeType { kDarkArea = 0, kBrightArea = 1, kIntermediateRange = 2 };

// The image as the counting works on it, at 8 bits: grey images (16-bit ones reduced) keep
// their one channel, every other image becomes three channels in blue, green, red order. A
// null image gives an empty matrix.
cv::Mat countingSource(const QImage& image);

// The grey value of a blue, green, red pixel, in integers: (75 G + 15 B + 38 R) >> 7. The
// histogram, the thresholds and the region statistics all use it.
inline int greyOf(int blue, int green, int red)
{
    return (75 * green + 15 * blue + 38 * red) >> 7;
}

// The 8-bit plane of the channel: the grey value (a one-channel source as it is), or the
// colour byte. Empty for a source that is not 8-bit with one or three channels, or a colour
// channel of a one-channel source.
cv::Mat channelPlane(const cv::Mat& source, Channel channel);

// The share of the plane's pixels at each value 0 to 255 (all 256 values counted) and the
// mean value, accumulated in single precision.
struct Histogram {
    std::array<float, 256> bins{};
    float totalMean = 0;
};
Histogram histogramOf(const cv::Mat& plane);

// The automatic threshold over the bins first to last: the first bin of largest
// between-class variance. Bins at which every pixel lies on one side (no second class) are
// not candidates. False, leaving result as it was, when the total mean is 0 or no bin
// separates two classes.
bool otsuThreshold(const Histogram& histogram, int first, int last, int& result);

// The values that a range type marks, from the two thresholds (their low 8 bits): dark
// [0, a], bright [a, 255], intermediate [min, max]; another type [0, 0].
std::pair<int, int> thresholdRange(int a, int b, int rangeType);

// Marks the pixels whose channel value lies in [low, high]: mask 255 and the display pixel
// in the mask colour (blue, green, red), else mask 0 and the source pixel (grey sources as
// three equal bytes). Display and mask are (re)allocated to the source's size. False, leaving
// both, for a source that is not 8-bit with one or three channels.
bool applyThreshold(const cv::Mat& source, Channel channel, int low, int high, const QColor& maskColour,
                    cv::Mat& display, cv::Mat& mask);

// The smallest, largest and mean (truncated) channel value inside the rectangle, clipped
// to the image. False when nothing of it lies inside the image.
struct RegionStatistics {
    int minimum = 0;
    int maximum = 0;
    int mean = 0;
};
bool regionStatistics(const cv::Mat& plane, const QRect& rectangle, RegionStatistics& statistics);

}  // namespace Tallomir
