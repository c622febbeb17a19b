#pragma once

#include <QImage>

namespace CameraDevice {

// Noise reduction in place on an 8-bit image by the profile's method: 0 median, 1 Gaussian,
// 2 bilateral blur; any other method leaves the image as it is.
void reduceNoise(QImage& image, int method);

}  // namespace CameraDevice
