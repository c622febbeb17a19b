#pragma once

#include <zel/types.h>

namespace zel {

// Point operations on 8-bit images of channels bytes per pixel (at least 3) in rows of
// rgbStride(width, channels); only the first three samples of a pixel change. Mean
// luminances use the weights 2125, 7154 and 465 per 10000, so white measures 248.
// A false return refuses a parameter (NaN, infinite or out of range) and changes nothing.

// False for a gamma from about 128 up (or far below 0), whose table cannot be computed.
ZEL_EXPORT bool Gamma(unsigned char* image, int width, int height, int channels, float gamma,
                      IProgress* progress);

// brightness: 0.01 is one level, rounded to whole levels; contrast scales the distance from
// level 128. Both are refused beyond +-10^6.
ZEL_EXPORT bool BrightnessContrast(unsigned char* image, int width, int height, int channels,
                                   float brightness, float contrast, IProgress* progress);

// Walks width x height consecutive pixels, without row alignment. False for a format other
// than 0 or 1 (green is scaled all the same), and for gains that are NaN or infinite.
ZEL_EXPORT bool RGBScale(unsigned char* image, int width, int height, int channels,
                         ePixelFormat format, float red, float green, float blue,
                         int* meanLuminance, IProgress* progress);

// The process-wide correction matrix that RGBScaleWithSaturation applies first:
// Push multiplies it on the right by matrix, Reset makes it the identity again.
ZEL_EXPORT void PushCorrectMatrix(const float matrix[4][4]);
ZEL_EXPORT void ResetCorrectMatrix();

// Correction matrix, then the gains, then the saturation, in fixed point (x 1000, truncated).
ZEL_EXPORT bool RGBScaleWithSaturation(unsigned char* image, int width, int height, int channels,
                                       ePixelFormat format, float red, float green, float blue,
                                       float saturation, int* meanLuminance, IProgress* progress);

} // namespace zel
