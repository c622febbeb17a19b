/*
 * Applies OpenCV filters to a caller's padded pixel buffer. Each blur checks its arguments and
 * hands its OpenCV call as a lambda to a shared helper, which lays a matrix header over the
 * buffer, filters into a separate matrix and copies the result back. Since the buffer is written
 * only after the filter has succeeded, a call OpenCV rejects leaves it unchanged.
 */
#include "Image/Blur.h"

#include <opencv2/imgproc.hpp>

namespace {

bool validPixels(const unsigned char* pixels, int bytesPerPixel, int width, int height)
{
    return pixels && width > 0 && height > 0 && (bytesPerPixel == 1 || bytesPerPixel == 3 || bytesPerPixel == 4);
}

// A header over the caller's buffer with its padded row stride; no copy.
cv::Mat wrap(unsigned char* pixels, int bytesPerPixel, int width, int height)
{
    return cv::Mat(height, width, CV_8UC(bytesPerPixel), pixels,
                   static_cast<size_t>(Image::paddedRowBytes(bytesPerPixel, width)));
}

// Runs the filter into a separate image and copies the result back over the visible
// pixels only, so the padding bytes keep their values.
template <typename Filter>
bool filterInPlace(unsigned char* pixels, int bytesPerPixel, int width, int height, Filter filter)
{
    cv::Mat image = wrap(pixels, bytesPerPixel, width, height);
    cv::Mat result;
    try {
        // An even median kernel, for example, makes OpenCV throw here, before the copy back.
        // Exceptions of other types pass on to the caller.
        filter(image, result);
    } catch (const cv::Exception&) {
        return false;
    }
    // The result has the size and type of the header, so copyTo keeps the caller's buffer instead
    // of allocating another.
    result.copyTo(image);
    return true;
}

}  // namespace

namespace Image {

int paddedRowBytes(int bytesPerPixel, int width)
{
    // Integer division rounds up to a multiple of 4: 3 x 13 = 39 bytes give 42 / 4 x 4 = 40.
    return (bytesPerPixel * width + 3) / 4 * 4;
}

bool MedianBlur(unsigned char* pixels, int bytesPerPixel, int width, int height, int kernelSize)
{
    if (!validPixels(pixels, bytesPerPixel, width, height))
        return false;
    return filterInPlace(pixels, bytesPerPixel, width, height, [kernelSize](const cv::Mat& in, cv::Mat& out) {
        cv::medianBlur(in, out, kernelSize);
    });
}

bool GaussBlur(unsigned char* pixels, int bytesPerPixel, int width, int height, int kernelSize, double sigmaX,
               double sigmaY)
{
    if (!validPixels(pixels, bytesPerPixel, width, height))
        return false;
    return filterInPlace(pixels, bytesPerPixel, width, height, [=](const cv::Mat& in, cv::Mat& out) {
        cv::GaussianBlur(in, out, cv::Size(kernelSize, kernelSize), sigmaX, sigmaY);
    });
}

bool BilateralBlur(unsigned char* pixels, int bytesPerPixel, int width, int height, int diameter,
                   double sigmaColor, double sigmaSpace)
{
    // OpenCV's bilateral filter takes one or three channels only.
    if (!validPixels(pixels, bytesPerPixel, width, height) || bytesPerPixel == 4)
        return false;
    return filterInPlace(pixels, bytesPerPixel, width, height, [=](const cv::Mat& in, cv::Mat& out) {
        cv::bilateralFilter(in, out, diameter, sigmaColor, sigmaSpace);
    });
}

bool UnsharpMask(unsigned char* pixels, int bytesPerPixel, int width, int height, double radius, double amount,
                 int threshold)
{
    // The comparisons are negated so that NaN is refused too.
    if (!validPixels(pixels, bytesPerPixel, width, height) || !(radius > 0.0) || !(amount >= 0.0))
        return false;
    return filterInPlace(pixels, bytesPerPixel, width, height, [=](const cv::Mat& in, cv::Mat& out) {
        cv::Mat blurred;
        cv::GaussianBlur(in, blurred, cv::Size(0, 0), radius, radius, cv::BORDER_REFLECT_101);
        // Equals s + amount x (s - b): with amount 1.5, s = 160 and b = 150 give 400 - 225 = 175.
        cv::addWeighted(in, 1.0 + amount, blurred, -amount, 0.0, out);
        if (threshold > 0) {
            cv::Mat difference;
            cv::absdiff(in, blurred, difference);
            // The mask has a value per channel, so one channel of a pixel can return to its
            // original while another stays sharpened. With threshold 10 a difference of 9 is
            // restored and 10 is not.
            in.copyTo(out, difference < threshold);
        }
    });
}

}  // namespace Image
