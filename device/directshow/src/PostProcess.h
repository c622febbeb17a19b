#pragma once

#include <QImage>
#include <cstdint>

#include "CameraSettings.h"

namespace CameraDevice {

// A sample of bottom-up blue-green-red rows, `stride` bytes apart, as the top-down RGB frame
// that postProcess works on at once: its rows are written into the caches.
void sampleToFrame(const std::uint8_t* sample, int stride, QImage& image);

// The profile's post-processing of a live frame, in place, in this order: noise
// reduction (0 median, 1 Gaussian, 2 bilateral blur), unsharp mask, lens brightness
// correction about the image centre.
void postProcess(QImage& image, const CameraSettings& profile);

}  // namespace CameraDevice
