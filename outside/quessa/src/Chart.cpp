/*
 * Paints the test chart into a byte buffer in two stages. The costly part, mosaic, bars and
 * brightness, is computed once into a kept body, and each frame then gets a copy of it with its
 * own number and rows stamped in. Repainting happens only when the size or exposure changes.
 */
#include "Chart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <outside/quessa/SimulatedCamera.h>

namespace outside::quessa {

namespace {

// The colour sample of the G R / B G mosaic at (x, y).
std::uint8_t barSample(const ChartColour& colour, int x, int y)
{
    if ((y & 1) == 0) return (x & 1) == 0 ? colour.green : colour.red;
    return (x & 1) == 0 ? colour.blue : colour.green;
}

void renderBody(const FrameSettings& settings, std::vector<std::uint8_t>& body)
{
    const auto width = static_cast<std::size_t>(settings.width);
    body.resize(width * static_cast<std::size_t>(settings.height));
    for (int y = 0; y < settings.height; ++y) {
        // At height 3 the rows scale by 0.5, 0.75 and 1.0; the max keeps a one-row frame from
        // dividing by zero.
        const double rowScale = settings.exposureScale * (0.5 + 0.5 * y / std::max(1, settings.height - 1));
        std::uint8_t* row = body.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < settings.width; ++x) {
            // Multiplying before dividing keeps the index within 0 to 7: at width 16, x = 5 gives
            // 40 / 16 = bar 2.
            const ChartColour& bar = kChartBars[static_cast<std::size_t>(x) * 8 / width];
            row[x] = static_cast<std::uint8_t>(std::clamp(std::lround(barSample(bar, x, y) * rowScale), 0L, 255L));
        }
    }
}

void stampRows(std::vector<std::uint8_t>& frame, int width, int height, std::uint32_t frameNumber)
{
    // A row narrower than the stamp takes only the bytes that fit, so the last row cannot write
    // past the buffer.
    const auto stampBytes = static_cast<std::size_t>(std::min(width, kStampBytes));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t stamp[kStampBytes] = {static_cast<std::uint8_t>(frameNumber),
                                                 static_cast<std::uint8_t>(frameNumber >> 8),
                                                 static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8)};
        std::memcpy(frame.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), stamp, stampBytes);
    }
}

}  // namespace

void Chart::render(const FrameSettings& settings, std::uint32_t frameNumber, std::vector<std::uint8_t>& frame)
{
    if (!(settings == bodySettings) || body.empty()) {
        renderBody(settings, body);
        bodySettings = settings;
    }
    frame = body;
    stampRows(frame, settings.width, settings.height, frameNumber);
}

}  // namespace outside::quessa
