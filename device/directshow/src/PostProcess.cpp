/*
 * Turns bottom-up camera samples into RGB frames and applies the profile's noise reduction,
 * sharpening and lens correction. sampleToProcessedFrame chooses between two paths: one converts
 * the whole frame and hands it to postProcess, the other converts and corrects a band of rows at a
 * time. Both write into the image the caller passes in, which must already have the frame's size.
 */
#include "PostProcess.h"

#include <Image/Blur.h>
#include "FrameImage.h"
#include <zel/finishing.h>

#include <algorithm>

#include "FrameBands.h"

namespace CameraDevice {

namespace {

// Works in place on the image's bytes; a method other than 0, 1 or 2 leaves the image unchanged.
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

// Bands of about this many frame bytes: a band's rows and its lens factor rows stay in the
// core's own cache between the conversion and the correction.
constexpr int kBandBytes = 192 << 10;
// Frames of at least this many bytes are made on oneTBB's threads.
constexpr qint64 kParallelBytes = qint64{1} << 20;

void correctLens(QImage& image, const CameraSettings& profile)
{
    zel::LensDistort(image.bits(), image.width(), image.height(), image.depth() / 8, zel::PixelFormatRGB,
                     image.width() / 2, image.height() / 2, static_cast<float>(profile.LensDistortParam1),
                     static_cast<float>(profile.LensDistortParam2), static_cast<float>(profile.LensDistortBrighten),
                     nullptr);
}

// Rows first .. last - 1 of the frame at `bits`: converted from the sample, then corrected.
void makeBand(const std::uint8_t* sample, int stride, std::uint8_t* bits, const QImage& frame,
              const CameraSettings& profile, int first, int last)
{
    const int width = frame.width(), height = frame.height();
    const qsizetype bytesPerLine = frame.bytesPerLine();
    // This image wraps the frame's own bytes and owns none, so converting into it fills the frame
    // directly.
    QImage band(bits + first * bytesPerLine, width, last - first, bytesPerLine, QImage::Format_RGB888);
    // Frame rows first .. last - 1 start at sample row height - last, because the sample is
    // bottom-up: with 480 rows, band 0 to 100 starts at sample row 380.
    bottomUpBgrToRgb(sample + static_cast<qsizetype>(height - last) * stride, stride, band, FrameWrites::Cached);
    zel::LensDistortRows(bits, width, height, 3, zel::PixelFormatRGB, width / 2, height / 2,
                         static_cast<float>(profile.LensDistortParam1), static_cast<float>(profile.LensDistortParam2),
                         static_cast<float>(profile.LensDistortBrighten), first, last);
}

// An RGB888 row of 1920 pixels has 5760 bytes, so a band gets 196608 / 5760 = 34 rows. With 1080
// rows the frame has 6220800 bytes, above the 1048576 from which the bands run side by side.
void makeLensCorrectedFrame(const std::uint8_t* sample, int stride, QImage& image, const CameraSettings& profile)
{
    // Taken once, before the bands start: the non-const bits() detaches a shared QImage, which
    // must not happen on several threads at once. The bands use this pointer and read the geometry
    // through a const reference.
    std::uint8_t* const bits = image.bits();
    const QImage& frame = image;
    // The first band makes the lens factor rows of the frame's geometry that the others share.
    forEachBand(image.height(), std::max(1, kBandBytes / image.bytesPerLine()),
                qint64{image.bytesPerLine()} * image.height() >= kParallelBytes,
                [&](int first, int last) { makeBand(sample, stride, bits, frame, profile, first, last); });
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
    // Read only now, since the noise reduction may have turned a 4-byte format into 3-byte RGB888.
    const int bytesPerPixel = image.depth() / 8;
    if (profile.UsmSharpen)
        Image::UnsharpMask(image.bits(), bytesPerPixel, image.width(), image.height(), profile.UsmRadius,
                           profile.UsmAmount, profile.UsmThreshold);
    if (profile.LensDistort)
        correctLens(image, profile);
}

void sampleToProcessedFrame(const std::uint8_t* sample, int stride, QImage& image, const CameraSettings& profile)
{
    if (image.isNull())
        return;
    // Blurring and sharpening a row also need its neighbours, which may lie in another band, so
    // they take the whole-frame path. makeBand writes three bytes per pixel, hence the format
    // test.
    if (profile.LensDistort && !profile.isDenoise && !profile.UsmSharpen && image.format() == QImage::Format_RGB888) {
        makeLensCorrectedFrame(sample, stride, image, profile);
        return;
    }
    sampleToFrame(sample, stride, image);
    postProcess(image, profile);
}

}  // namespace CameraDevice
