#pragma once

#include <zel/types.h>

namespace zel {

// The channel layout of an RGB image as the white-balance estimators read it:
// red is byte 2 for any format other than 0.
struct ChannelOffsets {
    int red, green, blue;
};

inline ChannelOffsets whiteBalanceOffsets(ePixelFormat format)
{
    return format != PixelFormatRGB ? ChannelOffsets{2, 1, 0} : ChannelOffsets{0, 1, 2};
}

// Grey world over the region (clipped to the image); gains of an empty region or of a black
// channel keep their values.
void greyWorldWhiteBalance(const unsigned char* image, int width, int height, int channels, ePixelFormat format,
                           int left, int top, int right, int bottom, float& red, float& green, float& blue);

// The adaptive near-white estimator, falling back to grey world over the region.
void adaptiveWhiteBalance(const unsigned char* image, int channels, int width, int height, ePixelFormat format,
                          int left, int top, int right, int bottom, float& red, float& green, float& blue);

// Gains that make the channel means (mR, mG, mB) neutral; a zero mean leaves its gain alone.
void gainsFromMeans(unsigned int meanRed, unsigned int meanGreen, unsigned int meanBlue, float& red, float& green,
                    float& blue);

} // namespace zel
