/*
 * Applies colour gains to interleaved 8-bit images in place and can report the mean luminance.
 * RGBScale multiplies each sample by its gain directly, while RGBScaleWithSaturation folds gains,
 * saturation and a shared correction matrix into one fixed-point matrix for a single pass.
 * PushCorrectMatrix accumulates into that shared matrix and ResetCorrectMatrix returns it to
 * identity, both under a mutex; RGBScale does not consult it.
 */
#include "colour_pass_p.h"
#include "parameters_p.h"
#include "tone_p.h"

#include <zel/colour.h>

#include <cstring>
#include <mutex>

namespace zel {
namespace {

std::mutex correctMatrixMutex; // guards correctMatrix
Matrix4 correctMatrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

int percentOfRows(int row, int height)
{
    // Truncated, so row 199 of 200 gives 99 and no row reaches 100.
    return static_cast<int>(static_cast<double>(row) / height * 100.0);
}

std::uint8_t scaled(std::uint8_t sample, float gain)
{
    return static_cast<std::uint8_t>(quantise(static_cast<double>(sample) * gain));
}

} // namespace

bool RGBScale(unsigned char* image, int width, int height, int channels, ePixelFormat format, float red,
              float green, float blue, int* meanLuminance, IProgress*)
{
    // Tested before any pixel is touched, so a NaN or infinite gain leaves the image as it was.
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue))
        return false;
    if (!image || channels < 3 || width < 0 || height < 0)
        return format == PixelFormatRGB || format == PixelFormatBGR;
    // Green is byte 1 in both known orders and is scaled for any format. Without a known order the
    // outer bytes stay unchanged, the luminance sum stays 0 and the result is false.
    const bool known = format == PixelFormatRGB || format == PixelFormatBGR;
    const float firstGain = format == PixelFormatBGR ? blue : red;
    const float lastGain = format == PixelFormatBGR ? red : blue;
    const int redByte = format == PixelFormatBGR ? 2 : 0, blueByte = format == PixelFormatBGR ? 0 : 2;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::uint64_t sum = 0;
    unsigned char* pixel = image;
    // Pixels are taken as one unbroken run, with no padding between rows; bytes after the third
    // are left alone.
    for (std::size_t i = 0; i < pixels; ++i, pixel += channels) {
        pixel[1] = scaled(pixel[1], green);
        if (!known)
            continue;
        pixel[0] = scaled(pixel[0], firstGain);
        pixel[2] = scaled(pixel[2], lastGain);
        // Taken from the samples just written, so the mean describes the scaled image.
        sum += pixelLuminance(pixel[redByte], pixel[1], pixel[blueByte]);
    }
    if (meanLuminance)
        *meanLuminance = meanOf(sum, width, height);
    return known;
}

void PushCorrectMatrix(const float matrix[4][4])
{
    if (!matrix)
        return;
    std::lock_guard<std::mutex> lock(correctMatrixMutex);
    // multiply writes its result while still reading its inputs, so the product needs its own
    // storage. The new matrix goes on the right, which makes earlier pushes act on a pixel first.
    Matrix4 product;
    multiply(correctMatrix, matrix, product);
    std::memcpy(correctMatrix, product, sizeof product);
}

void ResetCorrectMatrix()
{
    std::lock_guard<std::mutex> lock(correctMatrixMutex);
    const Matrix4 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::memcpy(correctMatrix, identity, sizeof identity);
}

bool RGBScaleWithSaturation(unsigned char* image, int width, int height, int channels, ePixelFormat format,
                            float red, float green, float blue, float saturation, int* meanLuminance,
                            IProgress* progress)
{
    if (!image || channels < 3 || width < 0 || height < 0)
        return true;
    const bool blueFirst = format == PixelFormatBGR;
    const bool neutral = isNear(red, 1.0) && isNear(green, 1.0) && isNear(blue, 1.0) && isNear(saturation, 1.0);
    // This branch ends before the shared matrix is read: the pixels keep their values whatever has
    // been pushed, and at most the luminance is measured.
    if (neutral) {
        if (!meanLuminance)
            return true;
        const std::uint64_t sum = applyFixedPointMatrix(image, width, height, channels, nullptr, false, blueFirst,
                                                        true, LuminanceOf::Input, progress, percentOfRows);
        *meanLuminance = meanOf(sum, width, height);
        return true;
    }
    // Copied under the lock, so a push or reset during the long pass neither waits for it nor
    // alters it half way.
    Matrix4 first;
    {
        std::lock_guard<std::mutex> lock(correctMatrixMutex);
        std::memcpy(first, correctMatrix, sizeof first);
    }
    Matrix4 transform;
    buildColourTransform(first, red, green, blue, saturation, transform);
    const FixedPointMatrix fixed = toFixedPoint(transform);
    const std::uint64_t sum = applyFixedPointMatrix(image, width, height, channels, &fixed, false, blueFirst,
                                                    meanLuminance != nullptr, LuminanceOf::Output, progress,
                                                    percentOfRows);
    if (meanLuminance)
        *meanLuminance = meanOf(sum, width, height);
    return true;
}

} // namespace zel
