#include "FrameImage.h"

#include <immintrin.h>

#include <cstddef>

namespace CameraDevice {

namespace {

using RowFunction = void (*)(const std::uint8_t* source, std::uint8_t* target, int rowBytes, bool stream);

// Frames at least this large are written past the caches: they do not fit them anyway, and
// streaming stores spare reading every target line before it is written.
constexpr std::size_t kStreamingBytes = 4u << 20;

// Swaps the first and third byte of every 3-byte pixel.
void swapRowPlain(const std::uint8_t* source, std::uint8_t* target, int rowBytes, bool = false)
{
    for (int i = 0; i < rowBytes; i += 3) {
        target[i] = source[i + 2];
        target[i + 1] = source[i + 1];
        target[i + 2] = source[i];
    }
}

// Sixteen pixels (48 bytes in three registers) per step; two pixels straddle the registers,
// so each output register gathers from its neighbours too (-1 leaves a byte zero). Pixels
// go plain until the target is 16-byte aligned, and after the last whole step.
__attribute__((target("ssse3"))) void swapRowShuffle(const std::uint8_t* source, std::uint8_t* target, int rowBytes,
                                                     bool stream)
{
    int i = 0;
    while (i < rowBytes && (reinterpret_cast<std::uintptr_t>(target + i) & 15) != 0)
        i += 3;
    swapRowPlain(source, target, i < rowBytes ? i : rowBytes);
    const __m128i aFromA = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
    const __m128i aFromB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
    const __m128i bFromA = _mm_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i bFromB = _mm_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
    const __m128i bFromC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1);
    const __m128i cFromB = _mm_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i cFromC = _mm_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    for (; i + 48 <= rowBytes; i += 48) {
        const auto* in = reinterpret_cast<const __m128i*>(source + i);
        const __m128i a = _mm_loadu_si128(in);
        const __m128i b = _mm_loadu_si128(in + 1);
        const __m128i c = _mm_loadu_si128(in + 2);
        const __m128i outA = _mm_or_si128(_mm_shuffle_epi8(a, aFromA), _mm_shuffle_epi8(b, aFromB));
        const __m128i outB = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, bFromA), _mm_shuffle_epi8(b, bFromB)),
                                          _mm_shuffle_epi8(c, bFromC));
        const __m128i outC = _mm_or_si128(_mm_shuffle_epi8(b, cFromB), _mm_shuffle_epi8(c, cFromC));
        auto* out = reinterpret_cast<__m128i*>(target + i);
        if (stream) {
            _mm_stream_si128(out, outA);
            _mm_stream_si128(out + 1, outB);
            _mm_stream_si128(out + 2, outC);
        } else {
            _mm_store_si128(out, outA);
            _mm_store_si128(out + 1, outB);
            _mm_store_si128(out + 2, outC);
        }
    }
    if (i < rowBytes)
        swapRowPlain(source + i, target + i, rowBytes - i);
}

RowFunction rowFunction()
{
    static const RowFunction chosen = __builtin_cpu_supports("ssse3") ? swapRowShuffle : swapRowPlain;
    return chosen;
}

// The rows go into the image in the order `topDown` gives; the sample is read front to back,
// where the processor's prefetching follows it: read from its last row up, the same pass
// takes about three times as long.
void bgrRowsToRgb(const std::uint8_t* sample, int stride, bool topDown, QImage& image, FrameWrites writes)
{
    const int height = image.height();
    const int rowBytes = image.width() * 3;
    std::uint8_t* bits = image.bits();
    const std::size_t bytesPerLine = static_cast<std::size_t>(image.bytesPerLine());
    const bool stream =
        writes == FrameWrites::BySize && bytesPerLine * static_cast<std::size_t>(height) >= kStreamingBytes;
    const RowFunction swapRow = rowFunction();
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* source = sample + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
        const int target = topDown ? row : height - 1 - row;
        swapRow(source, bits + static_cast<std::size_t>(target) * bytesPerLine, rowBytes, stream);
    }
    if (stream)
        _mm_sfence();
}

}  // namespace

void bottomUpBgrToRgb(const std::uint8_t* sample, int stride, QImage& image, FrameWrites writes)
{
    bgrRowsToRgb(sample, stride, false, image, writes);
}

void topDownBgrToRgb(const std::uint8_t* sample, int stride, QImage& image, FrameWrites writes)
{
    bgrRowsToRgb(sample, stride, true, image, writes);
}

}  // namespace CameraDevice
