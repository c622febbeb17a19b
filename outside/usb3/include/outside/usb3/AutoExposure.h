#pragma once

// The simulated cameras' own automatic exposure. Between two frames it moves the exposure
// and the analog gain toward those under which the mean level the sensor records (through
// the colour gains, before saturation, gamma and contrast) meets the target: by at most half
// or double a frame, the gain taking only what the longest exposure cannot give, and not at
// all while the mean lies within a small band around the target.

#include <outside/usb3/Scene.h>

namespace outside::usb3 {

// Exposure and analog gain as shares of the camera's defaults.
struct ExposureControl {
    double exposure;
    double analogGain;
};

struct ExposureLimits {
    double exposureMinimum;
    double exposureMaximum;
    double gainMinimum;
    double gainMaximum;
};

// The exposure and gain of the next frame, from those of the response.
ExposureControl nextAutoExposure(const Scene& scene, const SensorResponse& response, double target,
                                 const ExposureLimits& limits);

// The target a camera's automatic exposure starts with: the mean level of its scene at the
// default exposure, so that the default picture shows the scene as it is.
int defaultAutoExposureTarget(const Scene& scene);

}  // namespace outside::usb3
