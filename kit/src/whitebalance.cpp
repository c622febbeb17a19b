/*
 * Estimates red, green and blue gains that turn the average colour of an image region, or a given
 * white point, into a neutral grey. AutoWhiteBalance picks the estimator. The grey-world one clips
 * the region, sums each channel and passes the truncated means to gainsFromMeans, which scales red
 * and blue to green. Gains are in-out references: a refused region or a zero mean leaves the
 * caller's values in place, so they need a value before the call.
 */
#include "whitebalance_p.h"

#include <zel/whitebalance.h>

#include <algorithm>
#include <cstdint>

namespace zel {

void gainsFromMeans(unsigned int meanRed, unsigned int meanGreen, unsigned int meanBlue, float& red, float& green,
                    float& blue)
{
    // A black channel (a capped lens, the lamp off) has no white to measure.
    if (meanGreen == 0)
        return;
    // Means of 50, 100 and 200 give gains of 2, 1 and 0.5: green is the reference, so its own gain
    // is 1.
    const float greenMean = static_cast<float>(meanGreen);
    if (meanRed != 0)
        red = greenMean / static_cast<float>(meanRed);
    green = greenMean / greenMean;
    if (meanBlue != 0)
        blue = greenMean / static_cast<float>(meanBlue);
}

void greyWorldWhiteBalance(const unsigned char* image, int width, int height, int channels, ePixelFormat format,
                           int left, int top, int right, int bottom, float& red, float& green, float& blue)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    // This must follow the clipping: a region wholly outside, such as left 700 in an image 640
    // wide, shows up only now as right <= left. It also keeps the pixel count below from being
    // zero.
    if (!image || channels < 3 || right <= left || bottom <= top)
        return;
    const ChannelOffsets offsets = whiteBalanceOffsets(format);
    const int stride = rgbStride(width, channels);
    std::uint64_t sumRed = 0, sumGreen = 0, sumBlue = 0;
    for (int y = top; y < bottom; ++y) {
        const unsigned char* pixel = image + static_cast<std::size_t>(y) * stride + left * channels;
        for (int x = left; x < right; ++x, pixel += channels) {
            sumRed += pixel[offsets.red];
            sumGreen += pixel[offsets.green];
            sumBlue += pixel[offsets.blue];
        }
    }
    // The division truncates, so a sum smaller than the count gives a mean of 0 and that channel
    // counts as black.
    const std::uint64_t count = static_cast<std::uint64_t>(right - left) * static_cast<std::uint64_t>(bottom - top);
    gainsFromMeans(static_cast<unsigned int>(sumRed / count), static_cast<unsigned int>(sumGreen / count),
                   static_cast<unsigned int>(sumBlue / count), red, green, blue);
}

void AutoWhiteBalance(unsigned char* image, int width, int height, int channels, ePixelFormat format, int left,
                      int top, int right, int bottom, float& red, float& green, float& blue,
                      eAutoWhiteBalanceMethod method)
{
    // Perfect reflector has no estimator of its own here and shares grey world. The adaptive call
    // takes channels before width, unlike its neighbour.
    if (method == AutoWhiteBalanceGreyWorld || method == AutoWhiteBalancePerfectReflector)
        greyWorldWhiteBalance(image, width, height, channels, format, left, top, right, bottom, red, green, blue);
    else
        adaptiveWhiteBalance(image, channels, width, height, format, left, top, right, bottom, red, green, blue);
}

void AutoWhiteBalanceFullImage(unsigned char* image, int width, int height, int channels, ePixelFormat format,
                               float& red, float& green, float& blue, eAutoWhiteBalanceMethod method)
{
    AutoWhiteBalance(image, width, height, channels, format, 0, 0, width, height, red, green, blue, method);
}

void GetRGBScaleFromWhitePoint(int red, int green, int blue, float& redGain, float& greenGain, float& blueGain)
{
    // A white point of (200, 100, 50) gives gains of 0.5, 1 and 2.
    const float white = static_cast<float>(green);
    if (red != 0)
        redGain = white / static_cast<float>(red);
    if (green != 0)
        greenGain = white / static_cast<float>(green);
    if (blue != 0)
        blueGain = white / static_cast<float>(blue);
}

} // namespace zel
