#pragma once

// The simulated cameras' own white balance. It takes the white of a window of the picture
// (whiteIn of Scene.h) and sets the red and blue gains so that this white comes out as green
// shows it; green keeps its gain. Automatic white balance does so before every frame, a
// one-shot balance once.

#include <outside/usb3/Scene.h>

namespace outside::usb3 {

struct ColourGains {
    double red;
    double green;
    double blue;
};

struct ColourGainLimits {
    ColourGains minimum;
    ColourGains maximum;
};

// The colour gains after a balance over the window of a width x height picture; the gains
// of the response when the window shows no colour to balance by.
ColourGains balancedGains(const Scene& scene, const SensorResponse& response, const PictureWindow& window, int width,
                          int height, const ColourGainLimits& limits);

}  // namespace outside::usb3
