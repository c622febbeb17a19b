#pragma once

#include <QImage>

#include "CameraSettings.h"

namespace CameraDevice {

// The profile's post-processing of a live frame, in place, in this order: noise
// reduction (0 median, 1 Gaussian, 2 bilateral blur), unsharp mask, lens brightness
// correction about the image centre.
void postProcess(QImage& image, const CameraSettings& profile);

}  // namespace CameraDevice
