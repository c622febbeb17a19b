#pragma once

#include <zel/export.h>

namespace zel {

// The enumerations carry a fixed 32-bit underlying type: callers may pass values outside
// the named ones (a pixel format of 2, a method of -1), and each function defines what
// such a value means.

enum ePixelFormat : int {
    PixelFormatRGB = 0,
    PixelFormatBGR = 1,
};

// The colour-filter codes are libdc1394's own.
enum eBayerMatrix : int {
    BayerMatrixRGGB = 512,
    BayerMatrixGBRG = 513,
    BayerMatrixGRBG = 514,
    BayerMatrixBGGR = 515,
};

enum eBayer2RGBMethod : int {
    Bayer2RGBNearest = 0,
    Bayer2RGBSimple = 1,
    Bayer2RGBBilinear = 2,
    Bayer2RGBHQLinear = 3,
    Bayer2RGBDownsample = 4,
    Bayer2RGBEdgeSense = 5,
    Bayer2RGBVNG = 6,
    Bayer2RGBAHD = 7,
};

enum eAutoWhiteBalanceMethod : int {
    AutoWhiteBalanceAdaptive = 0,
    AutoWhiteBalanceGreyWorld = 1,
    AutoWhiteBalancePerfectReflector = 2,
};

enum eColorSpace : int {
    ColorSpaceHLS = 1,
    ColorSpaceYCbCr = 2,
};

enum eReturnCode : int {
    ReturnSuccess = 0,
    ReturnFailure = -1,
    ReturnUnsupportedMethod = -2,
    ReturnInvalidBayerMatrix = -3,
    ReturnInvalidMethod = -4,
};

// Implemented by the caller; the kit never owns or deletes one. Every kit function that
// takes a pointer to it accepts null.
class IProgress {
public:
    virtual void progress(int percent) = 0;
    virtual bool isCanceled() = 0;

protected:
    ~IProgress() = default;
};

// Row length in bytes of a kit image: width x channels bytes rounded up to a multiple of 4,
// the layout of a device-independent bitmap and of QImage's RGB888.
inline int rgbStride(int width, int channels)
{
    return ((width * channels * 8 + 31) / 8) & ~3;
}

} // namespace zel
