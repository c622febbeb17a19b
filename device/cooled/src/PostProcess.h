#pragma once

#include <QImage>
#include <QRect>

#include <opencv2/core.hpp>

#include "CameraSettings.h"

namespace CameraDevice {

// The profile's software post-processing of an RGB888 image in place: denoise, unsharp
// mask and grey stretch (levels of 255).
void enhance(QImage& image, const CameraSettings& profile);
// The same on a matrix of 8-bit or 16-bit elements; the stretch's full scale follows
// the element depth.
void enhance(cv::Mat& matrix, const CameraSettings& profile);
// The profile's clip rectangle within a frame of this size; null when the profile does
// not clip or the rectangle misses the frame.
QRect clipWithin(const CameraSettings& profile, const QSize& frame);
// The profile's mirroring.
QImage mirrored(const QImage& image, const CameraSettings& profile);
int flipCode(const CameraSettings& profile);  // for cv::flip; 2 when there is nothing to flip

// Bytes per row of the library's frames: rows padded to 4 bytes.
inline int strideOf(int width, int bitsPerPixel)
{
    return (width * bitsPerPixel / 8 + 3) / 4 * 4;
}

}  // namespace CameraDevice
