#pragma once

#include "ImageExport.h"

// Blurs in place on 8-bit interleaved pixels (1, 3 or 4 bytes per pixel; the bilateral
// blur 1 or 3) whose rows are padded to 4 bytes, as QImage lays them out. Each returns
// false, leaving the pixels untouched, for a null buffer, a size below 1, a pixel size
// it does not take or a kernel size OpenCV rejects.
namespace Image {

// Median over a kernelSize x kernelSize window (an odd kernelSize above 1).
IMAGE_EXPORT bool MedianBlur(unsigned char* pixels, int bytesPerPixel, int width, int height, int kernelSize);

// Gaussian over a kernelSize x kernelSize window (odd and positive); sigmas of 0 are
// derived from the kernel size.
IMAGE_EXPORT bool GaussBlur(unsigned char* pixels, int bytesPerPixel, int width, int height, int kernelSize,
                            double sigmaX, double sigmaY);

// Bilateral filter over a neighbourhood of the given diameter.
IMAGE_EXPORT bool BilateralBlur(unsigned char* pixels, int bytesPerPixel, int width, int height, int diameter,
                                double sigmaColor, double sigmaSpace);

// Unsharp mask: each sample s with a Gaussian blur b of standard deviation `radius`
// becomes s + amount x (s - b), rounded and limited to 0..255, where |s - b| reaches
// `threshold`; samples closer to their blur stay. False for a radius not above 0 or a
// negative amount.
IMAGE_EXPORT bool UnsharpMask(unsigned char* pixels, int bytesPerPixel, int width, int height, double radius,
                              double amount, int threshold);

// The byte length of one padded row.
IMAGE_EXPORT int paddedRowBytes(int bytesPerPixel, int width);

}  // namespace Image
