#pragma once

#include <utility>
#include <vector>

namespace outside::usb2 {

// What the simulated sensor looks at. The upper half of the scene shows six colour
// patches side by side (kScenePatches, left to right) over the middle chartWidth of the
// sensor's width and the grey card (kCardGrey) beside them, the lower half a grey ramp from
// 0 at the left edge to 255 at the right. A sensor that reads the scene's bottom row out
// first (SimulatedCamera2010.h) sends the ramp's rows first. Every value is multiplied by the brightness, the
// tint of its colour channel, the sensor's response to that colour and the exposure (rows
// in register 0x3012 x (64 + analog gain) / 6400); the sensor's black level is added and
// the sample saturates at 255 (SensorResponse).
struct Scene {
    double brightness = 1.0;
    double redTint = 1.0;
    double greenTint = 1.0;
    double blueTint = 1.0;
    double chartWidth = 1.0;
    // Output pixels (x, y) that always read 255, whatever the exposure.
    std::vector<std::pair<int, int>> hotPixels;
};

// How a sensor's red, green and blue pixels answer the same light (green being 1) and the
// level they read in the dark. Every pixel saturates at the readout's full code, whatever
// its colour. The default is an ideal sensor.
struct SensorResponse {
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
    double blackLevel = 0.0;
};

struct SceneColour {
    unsigned char red, green, blue;
};

inline constexpr SceneColour kScenePatches[6] = {
    {200, 40, 40},    // red
    {40, 200, 40},    // green
    {40, 40, 200},    // blue
    {128, 128, 128},  // neutral grey
    {230, 230, 230},  // white
    {20, 20, 20},     // black
};

inline constexpr unsigned char kCardGrey = 128;
// A chart over the middle half of the sensor: every preview window of every model shows
// all of it on the grey card, so the colours of every preview average to grey.
inline constexpr double kHalfWidthChart = 0.5;

// The first kStampBytes samples of every raw row carry the frame number and the row:
// frame number low byte, high byte, row low byte, high byte. The sensor's exposure does
// not touch them, so tests can check frame order and where every block landed.
inline constexpr int kStampBytes = 4;

}  // namespace outside::usb2
