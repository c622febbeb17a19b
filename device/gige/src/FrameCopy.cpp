/*
 * Copies a frame into an image the caller has already sized; any channel count but 1 is taken as
 * three-byte colour.
 */
#include "FrameCopy.h"

#include "FrameImage.h"

#include <algorithm>

namespace CameraDevice {

void copyFrameInto(const uint8_t* data, int width, int height, int channels, QImage& image)
{
    if (channels != 1) {
        bottomUpBgrToRgb(data, width * 3, image);
        return;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = data + size_t(y) * size_t(width);
        std::copy(in, in + width, image.scanLine(y));
    }
}

}  // namespace CameraDevice
