#include "FrameImage.h"

#include <immintrin.h>

namespace CameraDevice {

namespace {

using RowFunction = void (*)(const std::uint8_t* source, std::uint8_t* target, int rowBytes);

// Swaps the first and third byte of every 3-byte pixel.
void swapRowPlain(const std::uint8_t* source, std::uint8_t* target, int rowBytes)
{
    for (int i = 0; i < rowBytes; i += 3) {
        target[i] = source[i + 2];
        target[i + 1] = source[i + 1];
        target[i + 2] = source[i];
    }
}

// Five pixels per 16-byte shuffle, stepping 15 bytes: the 16th byte written belongs to
// the next pixel and is written again by the next step; the row's last pixels go plain,
// so nothing is read or written past the row.
__attribute__((target("ssse3"))) void swapRowShuffle(const std::uint8_t* source, std::uint8_t* target, int rowBytes)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int i = 0;
    for (; i + 16 <= rowBytes; i += 15) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_shuffle_epi8(pixels, order));
    }
    swapRowPlain(source + i, target + i, rowBytes - i);
}

RowFunction rowFunction()
{
    static const RowFunction chosen = __builtin_cpu_supports("ssse3") ? swapRowShuffle : swapRowPlain;
    return chosen;
}

}  // namespace

void bottomUpBgrToRgb(const std::uint8_t* sample, int stride, QImage& image)
{
    const int height = image.height();
    const int rowBytes = image.width() * 3;
    std::uint8_t* bits = image.bits();
    const std::size_t bytesPerLine = static_cast<std::size_t>(image.bytesPerLine());
    const RowFunction swapRow = rowFunction();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = sample + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(stride);
        swapRow(source, bits + static_cast<std::size_t>(y) * bytesPerLine, rowBytes);
    }
}

}  // namespace CameraDevice
