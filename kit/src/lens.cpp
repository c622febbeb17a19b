#include "lens_p.h"
#include "log_p.h"
#include "parameters_p.h"

#include <zel/finishing.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace zel {
namespace {

struct LensModel {
    double linear, quadratic, scale, strength;
    int centreX;
};

// F = (a2 q^2 + a1 q) s + 1 for every pixel of a row at vertical distance dy from the centre.
// The squared distance is a whole number below 2^53, exact in double precision.
__attribute__((target_clones("avx512f", "avx2", "default"))) void rowFactors(const LensModel& lens, double dy,
                                                                              int width, double* factors)
{
    const double dySquared = dy * dy;
    const double centreX = lens.centreX;
    for (int x = 0; x < width; ++x) {
        const double dx = x - centreX;
        const double q = (dx * dx + dySquared) * lens.scale;
        factors[x] = (lens.quadratic * (q * q) + lens.linear * q) * lens.strength + 1.0;
    }
}

void scaleRow(unsigned char* row, const double* factors, int width, int channels)
{
    if (channels != 3 || !scaleRgbRowVector(row, factors, width))
        scaleRowPlain(row, factors, width, channels);
}

} // namespace

void scaleRowPlain(unsigned char* row, const double* factors, int width, int channels)
{
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < channels; ++c) {
            double value = row[x * channels + c] * factors[x];
            value = value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value);
            row[x * channels + c] = static_cast<unsigned char>(static_cast<int>(value + 0.5));
        }
    }
}

void LensDistort(unsigned char* image, int width, int height, int channels, ePixelFormat, int centreX, int centreY,
                 float param1, float param2, float brighten, IProgress*)
{
    if (std::fabs(static_cast<double>(brighten)) < 1e-9 || height < 1 || width < 1 || channels < 1 || !image)
        return;
    if (!isUsableLens(param1, param2, brighten)) {
        logLine(L"zel::LensDistort:  parameters %g, %g, %g refused; the image is left as it is.",
                static_cast<double>(param1), static_cast<double>(param2), static_cast<double>(brighten));
        return;
    }
    const std::int64_t squares = static_cast<std::int64_t>(width) * width + static_cast<std::int64_t>(height) * height;
    const LensModel lens{param1 / 200.0, param2 / 200.0, 4.0 / static_cast<double>(squares),
                         static_cast<float>(-brighten / 10.0f), centreX};
    const int stride = rgbStride(width, channels);
    std::unique_ptr<double[]> factors(new double[width]);
    // Rows at the same distance above and below the centre share their factors.
    for (int y = 0; y < height; ++y) {
        const std::int64_t dy = static_cast<std::int64_t>(y) - centreY;
        const std::int64_t mirror = static_cast<std::int64_t>(centreY) - dy;
        const bool mirrorDoneFirst = dy > 0 && mirror >= 0 && mirror < y;
        if (mirrorDoneFirst)
            continue;
        rowFactors(lens, static_cast<double>(dy), width, factors.get());
        scaleRow(image + static_cast<std::size_t>(y) * stride, factors.get(), width, channels);
        if (dy < 0 && mirror < height)
            scaleRow(image + static_cast<std::size_t>(mirror) * stride, factors.get(), width, channels);
    }
}

} // namespace zel
