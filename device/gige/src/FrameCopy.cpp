#include "FrameCopy.h"

#include <immintrin.h>

#include <algorithm>

namespace CameraDevice {

namespace {

void swapRow(const uint8_t* in, uint8_t* out, int width)
{
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

// Five pixels per 16-byte load and store; the sixteenth byte written is the next step's
// first, so the steps stop where a whole 16 bytes no longer fit in the row.
__attribute__((target("ssse3"))) void swapRowSsse3(const uint8_t* in, uint8_t* out, int width)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    for (; x + 6 <= width; x += 5) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(pixels, order));
    }
    swapRow(in + 3 * x, out + 3 * x, width - x);
}

}  // namespace

void copyFrameInto(const uint8_t* data, int width, int height, int channels, QImage& image)
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    for (int y = 0; y < height; ++y) {
        const int row = channels == 1 ? y : height - 1 - y;
        const uint8_t* in = data + size_t(row) * size_t(width) * size_t(channels);
        uint8_t* out = image.scanLine(y);
        if (channels == 1)
            std::copy(in, in + width, out);
        else if (ssse3)
            swapRowSsse3(in, out, width);
        else
            swapRow(in, out, width);
    }
}

}  // namespace CameraDevice
