/*
 * Computes the red and blue gains that bring the white found in a window of the scene level with
 * its green, leaving the green gain unchanged.
 */
#include <outside/usb3/WhiteBalance.h>

#include <algorithm>

namespace outside::usb3 {

namespace {

// The value within the limits (the lower one where they cross).
double within(double value, double lowest, double highest)
{
    return std::max(lowest, std::min(value, highest));
}

}  // namespace

ColourGains balancedGains(const Scene& scene, const SensorResponse& response, const PictureWindow& window, int width,
                          int height, const ColourGainLimits& limits)
{
    const ColourGains now{response.red, response.green, response.blue};
    const auto white = whiteIn(scene, window, width, height, response.exposure * response.analogGain);
    // Without white, the current gains go back as they are, not limited.
    if (!white)
        return now;
    // White of 0.5, 0.8, 0.4 at green gain 1 gives red 1.6 and blue 2 before limiting.
    const double green = (*white)[1] * now.green;
    return {within(green / (*white)[0], limits.minimum.red, limits.maximum.red), now.green,
            within(green / (*white)[2], limits.minimum.blue, limits.maximum.blue)};
}

}  // namespace outside::usb3
