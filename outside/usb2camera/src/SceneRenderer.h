#pragma once

#include <cstdint>
#include <vector>

#include <outside/usb2/Scene.h>

namespace outside::usb2 {

// The colour a Bayer site takes.
enum Channel { Red, Green, Blue };

// What one frame is rendered from, taken from the registers when the frame starts.
struct FrameSettings {
    int width = 0;   // output size
    int height = 0;
    int xStart = 0;  // sensor window, inclusive
    int xEnd = 0;
    int yStart = 0;
    int yEnd = 0;
    int sensorWidth = 0;
    int sensorHeight = 0;
    double exposureScale = 1.0;  // rows x (64 + gain) / 6400
    SensorResponse sensor;
    Scene scene;

    std::size_t frameBytes() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
};

// The scene's value (0 to 255) of colour channel 0 (red), 1 (green) or 2 (blue) at column
// sensorX of a sensor sensorWidth wide, in the band of colour patches or in the grey ramp.
double sceneValue(const Scene& scene, int sensorWidth, int sensorX, bool patchBand, int channel);

// Renders the raw 8-bit Bayer frame (G R on even rows, B G on odd rows) into `frame`,
// resized to width x height.
void renderFrame(const FrameSettings& settings, std::uint32_t frameNumber, std::vector<std::uint8_t>& frame);

}  // namespace outside::usb2
