/*
 * Sharpens an image in place by moving each sample away from its blurred value. Radii below 10 use
 * a Gaussian, tried first on the vector path and then on the plain one; larger radii use a triple
 * box blur. On the paths in this file the horizontal blur goes into a separate packed buffer, so
 * the image keeps its original samples until each row is sharpened. Progress is told in thirds for
 * the horizontal blur, the vertical blur and the combination, and ends with 100 on every path that
 * sharpens.
 */
#include "blur_p.h"
#include "log_p.h"
#include "parameters_p.h"

#include <zel/finishing.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace zel {
namespace {

constexpr int kProgressEvery = 64;
// A radius of exactly 10 already takes the box blur.
constexpr float kBoxBlurRadius = 10.0f;

// The vertical Gaussian of row y from the rows of horizontally blurred samples.
void gaussianRow(const std::uint8_t* rows, int rowSamples, int height, int y, const std::vector<double>& kernel,
                 std::uint8_t* out)
{
    const int n = static_cast<int>(kernel.size());
    const int m = n / 2;
    // Taps first to last are those that fall inside the image. With 5 taps (m = 2) and height 10,
    // row 0 uses taps 2 to 4 and row 9 uses taps 0 to 2; the other entries of lines stay null and
    // must not be read.
    const int first = std::max(m - y, 0);
    const int last = std::min(height - 1 - y + m, n - 1);
    std::vector<const std::uint8_t*> lines(n);
    for (int j = first; j <= last; ++j)
        lines[j] = rows + static_cast<std::size_t>(y - m + j) * rowSamples;
    if (first == 0 && last == n - 1) {
        weightedLines(lines.data(), kernel.data(), n, out, rowSamples);
        return;
    }
    // Near the top or bottom the sum is divided by the weights actually used, so an even area of
    // 100 stays 100 instead of darkening towards the edge.
    double scale = 0;
    for (int j = first; j <= last; ++j)
        scale += kernel[j];
    for (int i = 0; i < rowSamples; ++i) {
        double sum = 0;
        for (int j = first; j <= last; ++j)
            sum += kernel[j] * lines[j][i];
        out[i] = static_cast<std::uint8_t>(static_cast<int>(sum / scale + 0.5));
    }
}

void sharpenRow(std::uint8_t* original, const std::uint8_t* blurred, int count, float amount, int threshold)
{
    for (int i = 0; i < count; ++i) {
        const int o = original[i];
        int difference = o - blurred[i];
        // The threshold is compared with twice the difference: threshold 20 keeps a difference of
        // 10 and drops one of 9.
        if (std::abs(2 * difference) < threshold)
            difference = 0;
        // Clamped before the truncation, which is the same and stays defined for any amount.
        const float value = std::clamp(static_cast<float>(o) + amount * static_cast<float>(difference), 0.0f, 255.0f);
        // The fraction is cut off, not rounded: original 100, blurred 95 and amount 0.5 give
        // 102.5, stored as 102.
        original[i] = static_cast<std::uint8_t>(static_cast<int>(value));
    }
}

void tellHorizontal(IProgress* progress, int y, int height)
{
    // Covers the first third: with height 480, row 448 tells 44800 / 1440 = 31. The product is
    // taken in 64 bits so that tall images do not overflow it.
    if (progress && y % kProgressEvery == 0)
        progress->progress(static_cast<int>(static_cast<long long>(y) * 100 / (3LL * height)));
}

void tellVertical(IProgress* progress, int width)
{
    if (!progress)
        return;
    // Told in one burst rather than as columns are finished: the plain Gaussian has no separate
    // vertical pass, and the box path calls this before its own.
    for (int x = 0; x < width; x += kProgressEvery)
        progress->progress(static_cast<int>((static_cast<double>(x) / (3.0 * width) + 0.33) * 100));
}

void tellCombine(IProgress* progress, int y, int height)
{
    if (progress && y % kProgressEvery == 0)
        progress->progress(static_cast<int>((static_cast<double>(y) / (3.0 * height) + 0.67) * 100));
}

// The vector path works row by row through all three passes at once; it tells the same
// sequence when it has finished.
void tellAll(IProgress* progress, int width, int height)
{
    if (!progress)
        return;
    // Repeats the calls of the other paths in their order, so an observer sees the same values
    // whichever path ran.
    for (int y = 0; y < height; y += kProgressEvery)
        tellHorizontal(progress, y, height);
    tellVertical(progress, width);
    for (int y = 0; y < height; y += kProgressEvery)
        tellCombine(progress, y, height);
    progress->progress(100);
}

// tripleBoxLine() works along a packed line of pixels, so each column is copied into one, blurred
// there and copied back.
void boxBlurColumns(std::uint8_t* rows, int width, int height, int channels, int d)
{
    const int rowSamples = width * channels;
    // scratch must be as long as the line being blurred, here one whole column with all its
    // channels.
    std::vector<std::uint8_t> column(static_cast<std::size_t>(height) * channels), scratch(column.size());
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y)
            std::copy_n(rows + static_cast<std::size_t>(y) * rowSamples + x * channels, channels,
                        column.data() + y * channels);
        tripleBoxLine(column.data(), scratch.data(), height, channels, d);
        for (int y = 0; y < height; ++y)
            std::copy_n(column.data() + y * channels, channels,
                        rows + static_cast<std::size_t>(y) * rowSamples + x * channels);
    }
}

} // namespace

void gaussianUnsharpPlain(unsigned char* image, int width, int height, int channels, int stride,
                          const std::vector<double>& kernel, float amount, int threshold, IProgress* progress)
{
    const int rowSamples = width * channels;
    // The horizontally blurred image, rows packed.
    std::unique_ptr<std::uint8_t[]> blurred(new std::uint8_t[static_cast<std::size_t>(rowSamples) * height]);
    // All rows are blurred horizontally before any is sharpened, because the vertical blur of a
    // row also needs rows below it. This also fills the whole buffer, which starts uninitialised.
    for (int y = 0; y < height; ++y) {
        tellHorizontal(progress, y, height);
        gaussianLine(image + static_cast<std::size_t>(y) * stride,
                     blurred.get() + static_cast<std::size_t>(y) * rowSamples, width, channels, kernel);
    }
    tellVertical(progress, width);
    // Row y of the image is read for the last time when it is sharpened, so the vertical
    // blur and the combination run together, row by row.
    std::vector<std::uint8_t> row(rowSamples);
    for (int y = 0; y < height; ++y) {
        tellCombine(progress, y, height);
        gaussianRow(blurred.get(), rowSamples, height, y, kernel, row.data());
        // Overwriting this row does not affect later ones, since their vertical blur reads only
        // the packed buffer.
        sharpenRow(image + static_cast<std::size_t>(y) * stride, row.data(), rowSamples, amount, threshold);
    }
}

void UnsharpMask(unsigned char* image, int width, int height, int channels, ePixelFormat, float radius,
                 float amount, int threshold, IProgress* progress)
{
    // An empty or null image returns silently, without a log line or any progress.
    if (!image || width < 1 || height < 1 || channels < 1)
        return;
    if (!isUsableUnsharp(radius, amount)) {
        logLine(L"zel::UnsharpMask:  radius %g or amount %g refused; the image is left as it is.",
                static_cast<double>(radius), static_cast<double>(amount));
        return;
    }
    // Image rows lie stride bytes apart, while the blurred rows are packed at rowSamples; mixing
    // the two would shear the result.
    const int stride = rgbStride(width, channels);
    const int rowSamples = width * channels;

    if (radius < kBoxBlurRadius) {
        const std::vector<double> kernel = gaussianKernel(radius);
        // The vector path declines when the processor lacks the needed AVX-512 sets or the kernel
        // is longer than the width or height. It decides this before writing anything, so the
        // plain path still starts from the original image.
        if (gaussianUnsharpVector(image, width, height, channels, stride, kernel, amount, threshold)) {
            tellAll(progress, width, height);
            return;
        }
        gaussianUnsharpPlain(image, width, height, channels, stride, kernel, amount, threshold, progress);
    } else {
        // The fully blurred image, rows packed.
        std::unique_ptr<std::uint8_t[]> blurred(new std::uint8_t[static_cast<std::size_t>(rowSamples) * height]);
        auto imageRow = [&](int y) { return image + static_cast<std::size_t>(y) * stride; };
        auto blurredRow = [&](int y) { return blurred.get() + static_cast<std::size_t>(y) * rowSamples; };
        const int d = boxSize(radius);
        std::vector<std::uint8_t> scratch(rowSamples);
        for (int y = 0; y < height; ++y) {
            tellHorizontal(progress, y, height);
            // tripleBoxLine() leaves its result in the line it is given, so it works on a copy and
            // the image keeps the originals that sharpenRow() needs.
            std::copy_n(imageRow(y), rowSamples, blurredRow(y));
            tripleBoxLine(blurredRow(y), scratch.data(), width, channels, d);
        }
        tellVertical(progress, width);
        // The vertical pass has to finish for the whole image before the first row is combined, as
        // it goes column by column.
        boxBlurColumns(blurred.get(), width, height, channels, d);
        for (int y = 0; y < height; ++y) {
            tellCombine(progress, y, height);
            sharpenRow(imageRow(y), blurredRow(y), rowSamples, amount, threshold);
        }
    }
    // The vector path has returned by now, having told its own 100 in tellAll(), so the final
    // value is told once on each path.
    if (progress)
        progress->progress(100);
}

} // namespace zel
