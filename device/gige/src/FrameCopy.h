#pragma once

#include <QImage>
#include <cstdint>

namespace CameraDevice {

// A library frame (blue, green, red bytes or grey bytes, rows packed) into the image of its
// size (Indexed8 or RGB888), row by row as the image pads its rows. The library's colour
// frames come bottom-up (its demosaicing and grey-to-colour steps turn the rows over) in blue,
// green, red order; they go in top-down with red and blue swapped. Grey frames come top-down.
void copyFrameInto(const uint8_t* data, int width, int height, int channels, QImage& image);

}  // namespace CameraDevice
