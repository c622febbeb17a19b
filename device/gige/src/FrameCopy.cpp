#include "FrameCopy.h"

#include <algorithm>

namespace CameraDevice {

void copyFrameInto(const uint8_t* data, int width, int height, int channels, QImage& image)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = data + size_t(y) * size_t(width) * size_t(channels);
        uint8_t* out = image.scanLine(y);
        if (channels == 1) {
            std::copy(in, in + width, out);
            continue;
        }
        for (int x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

}  // namespace CameraDevice
