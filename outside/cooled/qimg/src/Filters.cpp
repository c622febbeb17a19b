// Noise filters and sharpening.

#include <algorithm>
#include <cstdlib>

#include <emmintrin.h>
#include <opencv2/imgproc.hpp>

#include <qImg/qImg.h>

#include "FrameView.h"
#include "RowBands.h"

using namespace qimg;

namespace {

// Beyond this difference a sample is taken as moved, not as noise, and replaces its history.
constexpr int kMotionThreshold = 24;
// The history of a sample: bit 15 marks it valid, bits 0-14 hold the value x 128.
constexpr std::uint16_t kValidHistory = 0x8000;

// Moves the sample part of the way from its history and keeps the unrounded result there. With
// sample 110, a valid history of 100 and shift 2: scaled 14080, previous 12800, value 12800 + 320
// = 13120, so the sample becomes 103 while the history holds 102.5.
std::uint8_t followHistory(std::uint8_t sample, std::uint16_t& past, int shift)
{
    const int scaled = sample << 7;
    int value = scaled;
    // A history entry of zero has no valid bit, so the first frame passes unchanged and only seeds
    // the history.
    if ((past & kValidHistory) != 0) {
        const int previous = past & 0x7FFF;
        // Both sides are in units of 1/128, so the limit is 3072; a difference of exactly 24
        // levels is still blended.
        if (std::abs(scaled - previous) <= kMotionThreshold << 7) value = previous + ((scaled - previous) >> shift);
    }
    past = static_cast<std::uint16_t>(kValidHistory | value);
    return static_cast<std::uint8_t>((value + 64) >> 7);
}

// followHistory on 8 samples at a time with SSE2 (16-bit lanes hold every value: the scaled
// samples and the history stay below 2^15); how many samples it did.
int followHistoryVector(std::uint8_t* row, std::uint16_t* past, int w, int shift)
{
    const __m128i shiftCount = _mm_cvtsi32_si128(shift);
    const __m128i valueBits = _mm_set1_epi16(0x7FFF), validBit = _mm_set1_epi16(static_cast<short>(kValidHistory));
    const __m128i threshold = _mm_set1_epi16(kMotionThreshold << 7), rounding = _mm_set1_epi16(64);
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m128i samples = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x));
        const __m128i scaled = _mm_slli_epi16(_mm_unpacklo_epi8(samples, _mm_setzero_si128()), 7);
        const __m128i history = _mm_loadu_si128(reinterpret_cast<const __m128i*>(past + x));
        const __m128i previous = _mm_and_si128(history, valueBits);
        const __m128i difference = _mm_sub_epi16(scaled, previous);
        // Both operands lie in 0..32767, so neither the difference nor its negation overflows a
        // signed lane.
        const __m128i magnitude = _mm_max_epi16(difference, _mm_sub_epi16(_mm_setzero_si128(), difference));
        // The arithmetic shift spreads bit 15 over the lane: all ones for a valid history, zero
        // otherwise. A lane follows its history only if it is valid and within the threshold, the
        // same test as in followHistory.
        const __m128i follows = _mm_andnot_si128(_mm_cmpgt_epi16(magnitude, threshold), _mm_srai_epi16(history, 15));
        const __m128i moved = _mm_add_epi16(previous, _mm_sra_epi16(difference, shiftCount));
        const __m128i value = _mm_or_si128(_mm_and_si128(follows, moved), _mm_andnot_si128(follows, scaled));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(past + x), _mm_or_si128(value, validBit));
        // A history past 32703 (set by no earlier frame) gives 256, which wraps to 0 as in followHistory.
        const __m128i out = _mm_and_si128(_mm_srli_epi16(_mm_add_epi16(value, rounding), 7), _mm_set1_epi16(0x00FF));
        // Only the low eight bytes are stored, so nothing beyond the eight samples just read is
        // overwritten.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(out, out));
    }
    return x;
}

// Adds `strength` times the difference between the image and its blur: a sample of 100 over a
// blurred 90 at strength 0.5 gives 150 - 45 = 105. Strength 0 leaves the image as it is; the
// negated test also rejects NaN.
int32_t sharpen(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, double strength, bool live)
{
    if (!validFrame(src, w, h, bpp) || dst == nullptr || !(strength >= 0)) return -1;
    cv::Mat in = viewOf(src, w, h, bpp), out = viewOf(dst, w, h, bpp);
    if (src == dst) in = in.clone();
    cv::Mat blurred;
    if (live) cv::blur(in, blurred, cv::Size(3, 3));
    else cv::GaussianBlur(in, blurred, cv::Size(0, 0), 1.0);
    cv::addWeighted(in, 1 + strength, blurred, -strength, 0, out);
    return 0;
}

}  // namespace

int32_t qImgFunc_E1AA358C(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, int32_t size)
{
    if (!validFrame(src, w, h, bpp) || dst == nullptr || (bpp != 8 && bpp != 16 && bpp != 24)) return -1;
    cv::Mat in = viewOf(src, w, h, bpp), out = viewOf(dst, w, h, bpp);
    if (src == dst) in = in.clone();
    // Every size other than 3 selects the 5 x 5 median.
    cv::medianBlur(in, out, size == 3 ? 3 : 5);
    return 0;
}

int32_t qImgFunc_2369F598(uint8_t* buffer, int32_t w, int32_t h, uint8_t* history, int32_t strength)
{
    // Strength 3 is the least that filters: it gives shift 1, half the way to the new sample.
    if (!validFrame(buffer, w, h, 8) || history == nullptr || strength < 3) return -1;
    const int shift = strength - 2;
    const std::size_t stride = strideOf(w, 8);
    auto* kept = reinterpret_cast<std::uint16_t*>(history);
    // A row uses only its own samples and history, so bands can run in any order.
    forRowBands(h, 3 * stride, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            std::uint8_t* row = buffer + y * stride;
            // History rows are packed at w entries each, without the padding of the image rows.
            std::uint16_t* past = kept + std::size_t(y) * w;
            const int done = followHistoryVector(row, past, w, shift);
            // Finishes the last w % 8 samples, which the vector loop leaves.
            for (int x = done; x < w; ++x) row[x] = followHistory(row[x], past[x], shift);
        }
    });
    return 0;
}

int32_t qImgFunc_4AA867D1(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, double strength)
{
    return sharpen(src, w, h, bpp, dst, strength, false);
}

int32_t qImgFunc_69A39956(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, double strength)
{
    return sharpen(src, w, h, bpp, dst, strength, true);
}
