#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace CameraDevice {

// An RGB24 sample (bottom-up rows of blue, green, red, `stride` bytes apart) into a
// top-down RGB888 image of the same size.
void bottomUpBgrToRgb(const std::uint8_t* sample, int stride, QImage& image);

}  // namespace CameraDevice
