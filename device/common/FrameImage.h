#pragma once

#include <QImage>
#include <cstdint>

namespace CameraDevice {

// How a frame's rows are written: past the caches when the frame is large (it is handed on
// and read again much later, if at all), or into the caches (it is worked on again at once).
enum class FrameWrites { BySize, Cached };

// A frame of the camera libraries' RGB24 layout (bottom-up rows of blue, green, red,
// `stride` bytes apart) into a top-down RGB888 image of the same size, in one pass that
// honours the image's row padding.
void bottomUpBgrToRgb(const std::uint8_t* sample, int stride, QImage& image,
                      FrameWrites writes = FrameWrites::BySize);

// The same for a frame whose rows come top first.
void topDownBgrToRgb(const std::uint8_t* sample, int stride, QImage& image,
                     FrameWrites writes = FrameWrites::BySize);

}  // namespace CameraDevice
