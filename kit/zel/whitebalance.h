#pragma once

#include <zel/types.h>

namespace zel {

// White-balance estimators: they compute red, green (always 1) and blue gains that make the
// estimated white neutral and never change the image. Images have channels bytes per pixel
// (at least 3) in rows of rgbStride(width, channels). A format other than 0 means blue first.
// Gains that cannot be estimated (an empty region, a black channel) keep their values.

// Region: columns left .. right - 1, rows top .. bottom - 1, clipped to the image.
// Method 0 (and any unknown value) is the adaptive near-white estimator, 1 and 2 grey world.
ZEL_EXPORT void AutoWhiteBalance(unsigned char* image, int width, int height, int channels,
                                 ePixelFormat format, int left, int top, int right, int bottom,
                                 float& red, float& green, float& blue,
                                 eAutoWhiteBalanceMethod method);

ZEL_EXPORT void AutoWhiteBalanceFullImage(unsigned char* image, int width, int height, int channels,
                                          ePixelFormat format, float& red, float& green,
                                          float& blue, eAutoWhiteBalanceMethod method);

// Takes one pixel as white; a gain whose sample is 0 keeps its value.
ZEL_EXPORT void GetRGBScaleFromWhitePoint(int red, int green, int blue, float& redGain,
                                          float& greenGain, float& blueGain);

} // namespace zel
