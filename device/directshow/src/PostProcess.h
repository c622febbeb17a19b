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

// sampleToFrame, then postProcess, with the same bytes. When the lens correction is the only
// post-processing, the frame is made in bands of rows, each band corrected while its rows are
// still in the caches; the bands of a large frame are worked on side by side on oneTBB's
// threads.
void sampleToProcessedFrame(const std::uint8_t* sample, int stride, QImage& image, const CameraSettings& profile);

}  // namespace CameraDevice
