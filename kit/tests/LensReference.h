#pragma once

#include "KitImages.h"

#include <algorithm>
#include <cstdint>

// The lens correction written out in double precision: each pixel's samples are multiplied by
// F = (a2 q^2 + a1 q) s + 1, q being the squared distance from the centre over a quarter of the
// squared diagonal, a1 and a2 the parameters over 200 and s = -brighten / 10.
struct LensSetting {
    int centreX, centreY;
    float param1, param2, brighten;
};

inline double referenceLensFactor(int width, int height, const LensSetting& lens, int x, int y)
{
    const double a1 = lens.param1 / 200.0, a2 = lens.param2 / 200.0;
    const double k = 4.0 / (width * width + height * height);
    const double s = static_cast<float>(-lens.brighten / 10.0f);
    const double dx = x - static_cast<double>(lens.centreX), dy = y - static_cast<double>(lens.centreY);
    const double q = (dx * dx + dy * dy) * k;
    return (a2 * (q * q) + a1 * q) * s + 1;
}

inline std::uint8_t referenceLensSample(std::uint8_t sample, double factor)
{
    return static_cast<std::uint8_t>(static_cast<int>(std::min(std::max(sample * factor, 0.0), 255.0) + 0.5));
}

inline void referenceLensDistort(KitImage& image, const LensSetting& lens)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double f = referenceLensFactor(image.width, image.height, lens, x, y);
            for (int i = 0; i < image.channels; ++i)
                image.pixel(x, y)[i] = referenceLensSample(image.pixel(x, y)[i], f);
        }
}
