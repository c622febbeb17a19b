/*
 * Runs one of three blurs from the Image library directly on a picture's pixels.
 */
#include "Denoise.h"

#include <Image/Blur.h>

#include <iterator>

namespace CameraDevice {

namespace {

using BlurFunction = void (*)(unsigned char* pixels, int bytesPerPixel, int width, int height);

// The method number is the index into this table, so the order of the entries must not change.
const BlurFunction kBlurs[] = {
    [](unsigned char* pixels, int bytesPerPixel, int width, int height) {
        Image::MedianBlur(pixels, bytesPerPixel, width, height, 5);
    },
    [](unsigned char* pixels, int bytesPerPixel, int width, int height) {
        Image::GaussBlur(pixels, bytesPerPixel, width, height, 15, 0.0, 0.0);
    },
    [](unsigned char* pixels, int bytesPerPixel, int width, int height) {
        Image::BilateralBlur(pixels, bytesPerPixel, width, height, 15, 30.0, 7.0);
    },
};

}  // namespace

void reduceNoise(QImage& image, int method)
{
    if (method < 0 || method >= static_cast<int>(std::size(kBlurs)) || image.isNull())
        return;
    // bits() detaches a shared image first, so other copies keep their pixels; RGB888 gives 24 / 8
    // = 3 bytes a pixel.
    kBlurs[method](image.bits(), image.depth() / 8, image.width(), image.height());
}

}  // namespace CameraDevice
