/*
 * Copies a sample into an RGB image, reversing the order of the rows and swapping red and blue in
 * each pixel.
 */
#include "SampleConversion.h"

namespace CameraDevice {

void bottomUpBgrToRgb(const std::uint8_t* sample, int stride, QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    std::uint8_t* bits = image.bits();
    const std::size_t bytesPerLine = static_cast<std::size_t>(image.bytesPerLine());
    for (int y = 0; y < height; ++y) {
        // The top image row is the last sample row: with 480 rows and a stride of 1920, y = 0
        // reads from byte 479 * 1920 = 919680.
        const std::uint8_t* source = sample + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(stride);
        std::uint8_t* target = bits + static_cast<std::size_t>(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            source += 3;
            target += 3;
        }
    }
}

}  // namespace CameraDevice
