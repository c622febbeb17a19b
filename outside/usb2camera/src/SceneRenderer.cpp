/*
 * Renders a test frame from a scene with a band of colour patches above a grey ramp. A pixel's
 * column picks the scene value, which expose then turns into a sample using tint, exposure and
 * black level. Since columns look alike throughout a band, renderFrame prepares four rows, one per
 * band and row parity, and copies the fitting one to each line. Stamps and then hot pixels are
 * written over the copies, in that order.
 */
#include "SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace outside::usb2 {

namespace {

// Bayer channel of output pixel (x, y): G R / B G.
Channel channelAt(int x, int y)
{
    // Parity counts from the output's corner, not the sensor's, so moving the window never shifts
    // the Bayer pattern.
    if ((y & 1) == 0) return (x & 1) == 0 ? Green : Red;
    return (x & 1) == 0 ? Blue : Green;
}

// The scene's tint of a channel times the sensor's response to it.
double tint(const FrameSettings& settings, Channel channel)
{
    const Scene& scene = settings.scene;
    const SensorResponse& sensor = settings.sensor;
    const double tints[] = {scene.redTint * sensor.red, scene.greenTint * sensor.green, scene.blueTint * sensor.blue};
    return tints[channel];
}

// The black level is added after scaling, so a zero exposure still yields it. Clamping comes
// before the cast, which would otherwise wrap: with black level 8 and unit tint and brightness,
// value 100 gives 208 at scale 2, and at scale 3 the 308 becomes 255.
std::uint8_t expose(double value, const FrameSettings& settings, Channel channel)
{
    const double level = settings.sensor.blackLevel
                         + value * settings.scene.brightness * tint(settings, channel) * settings.exposureScale;
    return static_cast<std::uint8_t>(std::lround(std::clamp(level, 0.0, 255.0)));
}

// Maps an output index to the window by rounding down; the end is inclusive. For window 0 to 3999
// and 1000 outputs, index 999 lands on 3996.
int sensorCoordinate(int output, int outputSize, int start, int end)
{
    const long span = std::max(1, end - start + 1);
    return start + static_cast<int>(static_cast<long>(output) * span / std::max(1, outputSize));
}

// The row of output samples for one band (patches or ramp) and row parity: every row of
// a band looks the same, so a frame is these four rows copied.
std::vector<std::uint8_t> bandRow(const FrameSettings& settings, bool patchBand, int parity)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(settings.width));
    for (int x = 0; x < settings.width; ++x) {
        const int sensorX = sensorCoordinate(x, settings.width, settings.xStart, settings.xEnd);
        const Channel channel = channelAt(x, parity);
        row[static_cast<std::size_t>(x)] = expose(sceneValue(settings.scene, settings.sensorWidth, sensorX, patchBand, channel), settings, channel);
    }
    return row;
}

// Low bytes go first: frame 258, row 3 starts with 2, 1, 3, 0. A row narrower than the stamp gets
// only its beginning.
void stampRow(std::uint8_t* row, int width, std::uint32_t frameNumber, int y)
{
    const std::uint8_t stamp[kStampBytes] = {static_cast<std::uint8_t>(frameNumber), static_cast<std::uint8_t>(frameNumber >> 8),
                                             static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8)};
    std::memcpy(row, stamp, static_cast<std::size_t>(std::min(width, kStampBytes)));
}

}  // namespace

double sceneValue(const Scene& scene, int sensorWidth, int sensorX, bool patchBand, int channel)
{
    const int width = std::max(1, sensorWidth);
    const int x = std::clamp(sensorX, 0, width - 1);
    if (!patchBand) return 255.0 * x / std::max(1, width - 1);
    // The chart is centred: at sensor width 1000 and chart width 0.5 it covers 250 to 749, and
    // column 500 falls in patch 250 * 6 / 500 = 3.
    const double chartWidth = std::clamp(scene.chartWidth, 0.0, 1.0) * width;
    const double chartX = x - (width - chartWidth) / 2;
    // A chart of zero width always returns here, before the division below.
    if (chartX < 0 || chartX >= chartWidth) return kCardGrey;
    const SceneColour& patch = kScenePatches[std::min(5, static_cast<int>(chartX * 6 / chartWidth))];
    const unsigned char values[] = {patch.red, patch.green, patch.blue};
    return values[channel];
}

void renderFrame(const FrameSettings& settings, std::uint32_t frameNumber, std::vector<std::uint8_t>& frame)
{
    frame.resize(settings.frameBytes());
    if (frame.empty()) return;
    // Indexed by band, ramp first, then by row parity.
    const std::vector<std::uint8_t> rows[2][2] = {
        {bandRow(settings, false, 0), bandRow(settings, false, 1)},
        {bandRow(settings, true, 0), bandRow(settings, true, 1)},
    };
    const auto width = static_cast<std::size_t>(settings.width);
    for (int y = 0; y < settings.height; ++y) {
        const int sensorY = sensorCoordinate(y, settings.height, settings.yStart, settings.yEnd);
        // The band follows the sensor row, so a window wholly in the lower half shows only the
        // ramp.
        const bool patchBand = sensorY < settings.sensorHeight / 2;
        std::uint8_t* row = frame.data() + static_cast<std::size_t>(y) * width;
        std::memcpy(row, rows[patchBand][y & 1].data(), width);
        stampRow(row, settings.width, frameNumber, y);
    }
    // Positions are output pixels; those outside the frame are skipped. One at the start of a row
    // overwrites part of its stamp.
    for (const auto& [x, y] : settings.scene.hotPixels) {
        if (x >= 0 && y >= 0 && x < settings.width && y < settings.height)
            frame[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] = 255;
    }
}

}  // namespace outside::usb2
