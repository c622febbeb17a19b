#pragma once

#include <QImage>
#include <cstdint>

namespace CameraDevice {

// A frame of the camera libraries' RGB24 layout (bottom-up rows of blue, green, red,
// `stride` bytes apart) into a top-down RGB888 image of the same size, in one pass that
// honours the image's row padding.
void bottomUpBgrToRgb(const std::uint8_t* sample, int stride, QImage& image);

}  // namespace CameraDevice
