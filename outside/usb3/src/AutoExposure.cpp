#include <outside/usb3/AutoExposure.h>

#include <algorithm>
#include <cmath>

namespace outside::usb3 {

namespace {

// The band around the target within which the exposure stays: a share of the target, and
// at least one level.
constexpr double kSettledShare = 0.02;
constexpr double kLeastSettledLevels = 1.0;
// The largest change of the light from one frame to the next.
constexpr double kLargestStep = 2.0;
// Halvings of the search for the light that meets the target.
constexpr int kSearchSteps = 48;

// What the camera meters, as it meters its white: the light its sensor records through the
// exposure, the gains and the colour gains, before saturation, gamma and contrast shape the
// picture. So a steep gamma darkens the picture rather than driving the sensor into clipping.
SensorResponse metered(SensorResponse response)
{
    response.saturation = 1.0;
    response.gamma = 1.0;
    response.contrast = 1.0;
    return response;
}

double meanUnderLight(const Scene& scene, SensorResponse response, double light)
{
    response.exposure = light;
    response.analogGain = 1.0;
    return meanLevel(scene, response);
}

// The light (exposure times gain) under which the mean meets the target, within the limits;
// the nearest limit when none does. The mean never falls as the light grows.
double lightForTarget(const Scene& scene, const SensorResponse& response, double target, double least, double most)
{
    double low = std::log(least);
    double high = std::log(most);
    for (int step = 0; step < kSearchSteps; ++step) {
        const double middle = (low + high) / 2;
        if (meanUnderLight(scene, response, std::exp(middle)) < target)
            low = middle;
        else
            high = middle;
    }
    return std::exp((low + high) / 2);
}

bool usable(const ExposureLimits& limits)
{
    return limits.exposureMinimum > 0 && limits.exposureMaximum >= limits.exposureMinimum && limits.gainMinimum > 0 &&
           limits.gainMaximum >= limits.gainMinimum && std::isfinite(limits.exposureMaximum) &&
           std::isfinite(limits.gainMaximum);
}

}  // namespace

ExposureControl nextAutoExposure(const Scene& scene, const SensorResponse& response, double target,
                                 const ExposureLimits& limits)
{
    const ExposureControl now{response.exposure, response.analogGain};
    const SensorResponse sensor = metered(response);
    const double band = std::max(kLeastSettledLevels, kSettledShare * target);
    if (!usable(limits) || std::abs(meanLevel(scene, sensor) - target) <= band)
        return now;
    const double least = limits.exposureMinimum * limits.gainMinimum;
    const double most = limits.exposureMaximum * limits.gainMaximum;
    const double wanted = lightForTarget(scene, sensor, target, least, most);
    const double current = std::clamp(now.exposure * now.analogGain, least, most);
    const double light = std::clamp(wanted, current / kLargestStep, current * kLargestStep);
    const double exposure = std::clamp(light / limits.gainMinimum, limits.exposureMinimum, limits.exposureMaximum);
    return {exposure, std::clamp(light / exposure, limits.gainMinimum, limits.gainMaximum)};
}

int defaultAutoExposureTarget(const Scene& scene)
{
    return static_cast<int>(std::lround(meanLevel(scene, SensorResponse{})));
}

}  // namespace outside::usb3
