#include "tone_p.h"

#include <zel/finishing.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace zel {
namespace {

// out = clamp(in x factor, 0, 255) + 0.5, truncated; one factor per sample.
__attribute__((target_clones("avx512f", "avx2", "default"))) void scaleSamples(unsigned char* samples,
                                                                                const double* factors, int count)
{
    for (int i = 0; i < count; ++i) {
        double value = samples[i] * factors[i];
        value = value < 0.0 ? 0.0 : value;
        value = value > 255.0 ? 255.0 : value;
        samples[i] = static_cast<unsigned char>(static_cast<int>(value + 0.5));
    }
}

} // namespace

void LensDistort(unsigned char* image, int width, int height, int channels, ePixelFormat, int centreX, int centreY,
                 float param1, float param2, float brighten, IProgress*)
{
    if (std::fabs(static_cast<double>(brighten)) < 1e-9 || height < 1 || width < 1 || channels < 1 || !image)
        return;
    const double linear = param1 / 200.0;
    const double quadratic = param2 / 200.0;
    const double scale = 4.0 / (static_cast<std::int64_t>(width) * width + static_cast<std::int64_t>(height) * height);
    const double strength = static_cast<float>(-brighten / 10.0f);
    const int stride = rgbStride(width, channels);
    const int samplesPerRow = width * channels;
    std::unique_ptr<double[]> factors(new double[samplesPerRow]);
    for (int y = 0; y < height; ++y) {
        const int dy = y - centreY;
        for (int x = 0; x < width; ++x) {
            const int dx = x - centreX;
            const double q = static_cast<double>(static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy) * scale;
            const double factor = (quadratic * (q * q) + linear * q) * strength + 1.0;
            for (int c = 0; c < channels; ++c)
                factors[x * channels + c] = factor;
        }
        scaleSamples(image + static_cast<std::size_t>(y) * stride, factors.get(), samplesPerRow);
    }
}

} // namespace zel
