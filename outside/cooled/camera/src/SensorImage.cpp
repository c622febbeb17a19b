#include "SensorImage.h"

#include <algorithm>
#include <cmath>

namespace outside::cooled {

namespace {

constexpr double kFullScaleExposureMs = 100.0;
// The sensors take blue light more strongly; the library's default white balance (blue
// factor 1.5) evens it out.
constexpr double kBlueSensitivity = 1.5;

// The colour (0 red, 1 green, 2 blue) at a mosaic position of a pattern code.
int mosaicColour(int pattern, std::uint32_t x, std::uint32_t y)
{
    static constexpr int kLayouts[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    return kLayouts[pattern / 10 - 1][(y & 1) * 2 + (x & 1)];
}

}  // namespace

std::vector<std::uint16_t> renderSensorImage(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerSample,
                                             int mosaic, const Scene& scene, const Exposure& exposure,
                                             std::uint8_t pedestal, std::uint32_t maskedColumns)
{
    const double top = bytesPerSample == 2 ? 65535.0 : 255.0;
    const double black = pedestal / 255.0;
    const double signal = scene.brightness * exposure.milliseconds / kFullScaleExposureMs * (1 + exposure.gain / 100.0);
    std::vector<std::uint16_t> image(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const SceneLight light = sceneLight(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                                                static_cast<int>(height));
            double level = (light.red + light.green + light.blue) / 3;
            if (mosaic != 0) {
                const int colour = mosaicColour(mosaic, x, y);
                level = colour == 0 ? light.red : colour == 1 ? light.green : light.blue * kBlueSensitivity;
            }
            if (x < maskedColumns) level = 0;
            image[std::size_t{y} * width + x] =
                static_cast<std::uint16_t>(std::lround(std::clamp(black + level * signal, 0.0, 1.0) * top));
        }
    return image;
}

}  // namespace outside::cooled
