#pragma once

#include <QImage>
#include <cstdint>

namespace CameraDevice {

// A library frame (blue, green, red bytes or grey bytes, rows packed) into the image of its
// size (Indexed8 or RGB888), row by row as the image pads its rows, red and blue swapped on
// the way.
void copyFrameInto(const uint8_t* data, int width, int height, int channels, QImage& image);

}  // namespace CameraDevice
