/*
 * Applies a profile's software steps to a picture in a fixed order: denoise, unsharp mask, grey
 * stretch. One road works on 8-bit RGB images, the other on OpenCV matrices of 8 or 16 bits; they
 * share the filter constants and end in the same stretch. Clipping and mirroring stand apart, so
 * that callers choose when to apply them. Nothing is kept between calls.
 */
#include "PostProcess.h"

#include <opencv2/imgproc.hpp>

#include <Image/Adjust.h>
#include <Image/Blur.h>

#include "CooledSettings.h"

namespace CameraDevice {

namespace {

// OpenCV's median filter takes 16-bit elements only with a kernel of 3 or 5, so a larger one would
// fail on 16-bit matrices.
constexpr int kMedianKernel = 5;
constexpr int kGaussKernel = 15;
constexpr int kBilateralDiameter = 15;
constexpr double kBilateralSigmaColor = 30.0, kBilateralSigmaSpace = 7.0;

void stretch(cv::Mat matrix, const CameraSettings& profile, double top)
{
    if (!cooled::boolOf(profile, cooled::kIsGrayStrech)) return;
    // The profile holds fractions of the full scale, and the cast drops the remainder: 0.25 of 255
    // gives 63, 0.75 of 65535 gives 49151.
    const int low = static_cast<int>(top * cooled::doubleOf(profile, cooled::kGrayStrechMinValue));
    const int high = static_cast<int>(top * cooled::doubleOf(profile, cooled::kGrayStrechMaxValue));
    Image::SetGrayStretching(matrix, low, high);
}

}  // namespace

void enhance(QImage& image, const CameraSettings& profile)
{
    if (image.format() != QImage::Format_RGB888) image = image.convertToFormat(QImage::Format_RGB888);
    // Taken after the conversion, which replaces the pixels. For an image that shares its pixels,
    // bits() makes a private copy first, so other holders see no change.
    unsigned char* pixels = image.bits();
    const int w = image.width(), h = image.height();
    if (profile.isDenoise) {
        switch (profile.DenoiseMethod) {
        case 0: Image::MedianBlur(pixels, 3, w, h, kMedianKernel); break;
        case 1: Image::GaussBlur(pixels, 3, w, h, kGaussKernel, 0.0, 0.0); break;
        case 2: Image::BilateralBlur(pixels, 3, w, h, kBilateralDiameter, kBilateralSigmaColor, kBilateralSigmaSpace); break;
        default: break;
        }
    }
    if (profile.UsmSharpen) Image::UnsharpMask(pixels, 3, w, h, profile.UsmRadius, profile.UsmAmount, profile.UsmThreshold);
    stretch(cv::Mat(h, w, CV_8UC3, pixels, static_cast<std::size_t>(image.bytesPerLine())), profile, 255.0);
}

void enhance(cv::Mat& matrix, const CameraSettings& profile)
{
    if (profile.isDenoise) {
        switch (profile.DenoiseMethod) {
        case 0: cv::medianBlur(matrix.clone(), matrix, kMedianKernel); break;
        case 1: cv::GaussianBlur(matrix.clone(), matrix, cv::Size(kGaussKernel, kGaussKernel), 0.0, 0.0); break;
        case 2: {
            // The bilateral filter takes 8-bit or floating-point elements.
            const double scale = matrix.depth() == CV_16U ? 1.0 / 257.0 : 1.0;
            // Dividing by 257 maps 65535 to 255, so the colour sigma of 30 means the same at both
            // depths; the inverse factor restores the range afterwards.
            cv::Mat floating, filtered;
            matrix.convertTo(floating, CV_32F, scale);
            cv::bilateralFilter(floating, filtered, kBilateralDiameter, kBilateralSigmaColor, kBilateralSigmaSpace);
            filtered.convertTo(matrix, matrix.type(), 1.0 / scale);
            break;
        }
        default: break;
        }
    }
    // With an empty kernel size OpenCV derives the kernel from the radius as sigma, which must
    // then be positive.
    if (profile.UsmSharpen && profile.UsmRadius > 0) {
        cv::Mat blurred, difference, sharpened;
        cv::GaussianBlur(matrix, blurred, cv::Size(0, 0), profile.UsmRadius);
        // Adds the distance from the blur: a sample of 100 with a blur of 90 and an amount of 0.5
        // becomes 150 - 45 = 105.
        cv::addWeighted(matrix, 1 + profile.UsmAmount, blurred, -profile.UsmAmount, 0, sharpened);
        cv::absdiff(matrix, blurred, difference);
        // Samples closer to their blur than the threshold stay.
        sharpened.copyTo(matrix, difference >= profile.UsmThreshold);
    }
    stretch(matrix, profile, matrix.depth() == CV_16U ? 65535.0 : 255.0);
}

QRect clipWithin(const CameraSettings& profile, const QSize& frame)
{
    if (!profile.Clip) return QRect();
    const QRect area = profile.ROI.intersected(QRect(QPoint(0, 0), frame));
    return area.isEmpty() ? QRect() : area;
}

QImage mirrored(const QImage& image, const CameraSettings& profile)
{
    if (!profile.Horizontal && !profile.Vertical) return image;
    return image.mirrored(profile.Horizontal, profile.Vertical);
}

// The codes are those of cv::flip: 0 turns the rows upside down, 1 swaps left and right, -1 does
// both. Both flags are tested first, or one of the single cases would catch them.
int flipCode(const CameraSettings& profile)
{
    if (profile.Horizontal && profile.Vertical) return -1;
    if (profile.Vertical) return 0;
    if (profile.Horizontal) return 1;
    return 2;
}

}  // namespace CameraDevice
