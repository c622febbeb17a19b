#pragma once

#include <zel/types.h>

namespace zel {

// Colour-space operations; byte 0 of a pixel is red, byte 1 green, byte 2 blue.

// Space 1 moves the HLS saturation by (factor - 1) x 100 levels; space 2 scales the chroma
// by (factor + 100) / 100. Asks progress->isCanceled() before each row. False for another space
// and for a factor that is NaN, infinite or beyond +-10^6 (the image is then unchanged).
ZEL_EXPORT bool Saturation(unsigned char* image, int width, int height, int channels,
                           eColorSpace space, float factor, IProgress* progress);

// Sets every sample of a pixel to its green sample; images of one channel are left alone.
ZEL_EXPORT void ImageRgbToGrey(unsigned char* image, int width, int height, int channels);

ZEL_EXPORT void ConvertYCbCrToRGB(unsigned char y, unsigned char cb, unsigned char cr,
                                  unsigned char& r, unsigned char& g, unsigned char& b);

// Note the order of the outputs: red difference before blue difference.
ZEL_EXPORT void ConvertRGBToYCbCr(unsigned char r, unsigned char g, unsigned char b,
                                  unsigned char& y, unsigned char& cr, unsigned char& cb);

} // namespace zel
