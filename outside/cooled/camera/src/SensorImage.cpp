/*
 * Turns a scene into sensor samples in two steps. The SensorImageRows constructor works out once
 * what the rows share: two finished patch rows for the upper half and the column part of the ramp
 * for the lower half. render then makes a row from these, keeping no state between calls, so rows
 * may be asked for in any order and more than once. image and renderSensorImage run it from the
 * top row to the bottom, and channelResponse supplies the colour factors that callers pass in.
 */
#include "SensorImage.h"

#include <algorithm>
#include <cmath>

#include <qCam/ModelTables.h>

namespace outside::cooled {

namespace {

// At brightness 1 and gain 0 this exposure gives a signal factor of 1; 20 ms then scales the light
// by 0.2.
constexpr double kFullScaleExposureMs = 100.0;
// The scene code of a default profile, which selects the model's standard colour matrix.
constexpr std::uint8_t kDefaultScene = 10;

// The colour (0 red, 1 green, 2 blue) at a mosaic position of a pattern code.
int mosaicColour(int pattern, std::uint32_t x, std::uint32_t y)
{
    static constexpr int kLayouts[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    return kLayouts[pattern / 10 - 1][(y & 1) * 2 + (x & 1)];
}

}  // namespace

ChannelResponse channelResponse(std::uint32_t type)
{
    // Scaled so that no channel takes more than the light.
    const std::array<double, 3> response = qcam::neutralResponse(qcam::colourMatrix(type, kDefaultScene));
    const double strongest = *std::max_element(response.begin(), response.end());
    return {response[0] / strongest, response[1] / strongest, response[2] / strongest};
}

SensorImageRows::SensorImageRows(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerSample, int mosaic,
                                 const ChannelResponse& response, const Scene& scene, const Exposure& exposure,
                                 std::uint8_t pedestal, std::uint32_t maskedColumns)
    : width(width),
      height(height),
      mosaic(mosaic),
      response(response),
      top(bytesPerSample == 2 ? 65535.0 : 255.0),
      black(pedestal / 255.0),
      signal(scene.brightness * exposure.milliseconds / kFullScaleExposureMs * (1 + std::max(exposure.gain, 0) / 100.0)),
      columnLevel(width)
{
    const auto sample = [&](std::uint32_t x, std::uint32_t y) {
        const SceneLight light = sceneLight(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                                            static_cast<int>(height));
        double level = (light.red + light.green + light.blue) / 3;
        if (mosaic != 0) {
            const int colour = mosaicColour(mosaic, x, y);
            level = colour == 0 ? light.red * response.red
                    : colour == 1 ? light.green * response.green
                                  : light.blue * response.blue;
        }
        // Masked columns lose the light but keep the pedestal, so they read the black level.
        if (x < maskedColumns) level = 0;
        // Clamping before scaling keeps bright light at full scale and the result within 16 bits;
        // the 0.5 rounds. In 8 bits, 0.5 x 255 + 0.5 gives 128.
        return static_cast<std::uint16_t>(std::clamp(black + level * signal, 0.0, 1.0) * top + 0.5);
    };
    // A height of 2 or 3 has a single upper row, a height of 0 or 1 none.
    const std::uint32_t patches = std::min(height / 2, 2u);
    patchRows.resize(std::size_t{patches} * width);
    for (std::uint32_t y = 0; y < patches; ++y)
        for (std::uint32_t x = 0; x < width; ++x) patchRows[std::size_t{y} * width + x] = sample(x, y);
    // render tells a masked column by its negative sign, so the ramp's own column levels must not
    // be negative.
    for (std::uint32_t x = 0; x < width; ++x)
        columnLevel[x] = x < maskedColumns ? -1.0 : rampColumnLevel(static_cast<int>(x), static_cast<int>(width));
}

void SensorImageRows::render(std::uint32_t y, std::uint16_t* row) const
{
    // The split must match the constructor's: at height 5, rows 0 and 1 are patches and rows 2 to
    // 4 ramp.
    if (y < height / 2) {
        std::copy_n(patchRows.begin() + std::size_t{y % 2} * width, width, row);
        return;
    }
    const double rowLevel = rampRowLevel(static_cast<int>(y), static_cast<int>(height));
    const double responses[3] = {response.red, response.green, response.blue};
    // Along a row the mosaic alternates between two sites, so two gains serve all columns by
    // parity.
    const double siteGain[2] = {mosaic != 0 ? responses[mosaicColour(mosaic, 0, y)] : 1.0,
                                mosaic != 0 ? responses[mosaicColour(mosaic, 1, y)] : 1.0};
    for (std::uint32_t x = 0; x < width; ++x) {
        const double level = columnLevel[x] < 0 ? 0.0 : (columnLevel[x] + rowLevel) * siteGain[x & 1];
        row[x] = static_cast<std::uint16_t>(std::clamp(black + level * signal, 0.0, 1.0) * top + 0.5);
    }
}

std::vector<std::uint16_t> SensorImageRows::image() const
{
    std::vector<std::uint16_t> all(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) render(y, all.data() + std::size_t{y} * width);
    return all;
}

std::vector<std::uint16_t> renderSensorImage(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerSample,
                                             int mosaic, const ChannelResponse& response, const Scene& scene,
                                             const Exposure& exposure, std::uint8_t pedestal,
                                             std::uint32_t maskedColumns)
{
    return SensorImageRows(width, height, bytesPerSample, mosaic, response, scene, exposure, pedestal, maskedColumns)
        .image();
}

}  // namespace outside::cooled
