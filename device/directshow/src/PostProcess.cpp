#include "PostProcess.h"

#include <Image/Blur.h>
#include "FrameImage.h"
#include <zel/finishing.h>

namespace CameraDevice {

namespace {

void reduceNoise(QImage& image, int method)
{
    const int bytesPerPixel = image.depth() / 8;
    switch (method) {
    case 0:
        Image::MedianBlur(image.bits(), bytesPerPixel, image.width(), image.height(), 5);
        break;
    case 1:
        Image::GaussBlur(image.bits(), bytesPerPixel, image.width(), image.height(), 15, 0.0, 0.0);
        break;
    case 2:
        Image::BilateralBlur(image.bits(), bytesPerPixel, image.width(), image.height(), 15, 30.0, 7.0);
        break;
    default:
        break;
    }
}

}  // namespace

void sampleToFrame(const std::uint8_t* sample, int stride, QImage& image)
{
    bottomUpBgrToRgb(sample, stride, image, FrameWrites::Cached);
}

void postProcess(QImage& image, const CameraSettings& profile)
{
    if (image.isNull())
        return;
    if (profile.isDenoise) {
        if (image.depth() > 24)
            image = image.convertToFormat(QImage::Format_RGB888);
        reduceNoise(image, profile.DenoiseMethod);
    }
    const int bytesPerPixel = image.depth() / 8;
    if (profile.UsmSharpen)
        Image::UnsharpMask(image.bits(), bytesPerPixel, image.width(), image.height(), profile.UsmRadius,
                           profile.UsmAmount, profile.UsmThreshold);
    if (profile.LensDistort)
        zel::LensDistort(image.bits(), image.width(), image.height(), bytesPerPixel, zel::PixelFormatRGB,
                         image.width() / 2, image.height() / 2, static_cast<float>(profile.LensDistortParam1),
                         static_cast<float>(profile.LensDistortParam2),
                         static_cast<float>(profile.LensDistortBrighten), nullptr);
}

}  // namespace CameraDevice
