// The lens correction's per-sample multiplication in single precision: the product's error
// is below 5e-5, so a product further than 1e-4 from a half rounds as the double-precision
// product does; the few others are computed in double.
#include "lens_p.h"

// GCC 12's AVX-512 headers build their undefined vectors from themselves, which
// -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#define ZEL_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

namespace zel {
namespace {

constexpr int kPixelsPerStep = 16;

bool processorSuits()
{
    static const bool suits = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return suits;
}

unsigned char scaledExactly(unsigned char sample, double factor)
{
    double value = sample * factor;
    value = value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value);
    return static_cast<unsigned char>(static_cast<int>(value + 0.5));
}

// Scales count (up to 16) samples at at by their factors; stepFactors are the double-precision
// factors of the step's pixels, and the first sample is sample firstSample of the step.
ZEL_VECTOR_TARGET inline void scaleSamples(unsigned char* at, int count, __m512 factor, const double* stepFactors,
                                           int firstSample)
{
    const __mmask16 lanes = count >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << count) - 1);
    const __m128i original =
        count >= 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)) : _mm_maskz_loadu_epi8(lanes, at);
    const __m512 sample = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(original));
    const __m512 value =
        _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(sample, factor), _mm512_setzero_ps()), _mm512_set1_ps(255.0f));
    // Away from the halves, rounding to nearest is rounding half up.
    const __m512 offNearest = _mm512_reduce_ps(value, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __mmask16 doubtful =
        _mm512_mask_cmp_ps_mask(lanes, _mm512_abs_ps(offNearest), _mm512_set1_ps(0.5f - 1e-4f), _CMP_GT_OQ);
    const __m128i bytes = _mm512_cvtepi32_epi8(_mm512_cvtps_epi32(value));
    if (count >= 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
    else
        _mm_mask_storeu_epi8(at, lanes, bytes);
    if (!doubtful)
        return;
    alignas(16) unsigned char originalBytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(originalBytes), original);
    while (doubtful) {
        const int lane = __builtin_ctz(doubtful);
        doubtful = static_cast<__mmask16>(doubtful & (doubtful - 1));
        at[lane] = scaledExactly(originalBytes[lane], stepFactors[(firstSample + lane) / 3]);
    }
}

ZEL_VECTOR_TARGET void scaleRow(unsigned char* row, const double* factors, int width)
{
    // Sample s of a step belongs to pixel s / 3: spread the 16 pixel factors over 48 samples.
    const __m512i spread0 = _mm512_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m512i spread1 = _mm512_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m512i spread2 = _mm512_setr_epi32(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    for (int x = 0; x < width; x += kPixelsPerStep) {
        const int pixels = width - x < kPixelsPerStep ? width - x : kPixelsPerStep;
        const __mmask8 firstEight = pixels >= 8 ? 0xFF : static_cast<__mmask8>((1u << pixels) - 1);
        const __mmask8 lastEight =
            pixels >= 16 ? 0xFF : (pixels > 8 ? static_cast<__mmask8>((1u << (pixels - 8)) - 1) : 0);
        const __m512 pixelFactors = _mm512_insertf32x8(
            _mm512_castps256_ps512(_mm512_cvtpd_ps(_mm512_maskz_loadu_pd(firstEight, factors + x))),
            _mm512_cvtpd_ps(_mm512_maskz_loadu_pd(lastEight, factors + x + 8)), 1);
        unsigned char* step = row + 3 * x;
        const int samples = 3 * pixels;
        scaleSamples(step, samples, _mm512_permutexvar_ps(spread0, pixelFactors), factors + x, 0);
        if (samples > 16)
            scaleSamples(step + 16, samples - 16, _mm512_permutexvar_ps(spread1, pixelFactors), factors + x, 16);
        if (samples > 32)
            scaleSamples(step + 32, samples - 32, _mm512_permutexvar_ps(spread2, pixelFactors), factors + x, 32);
    }
}

} // namespace

bool scaleRgbRowVector(unsigned char* row, const double* factors, int width)
{
    if (!processorSuits())
        return false;
    scaleRow(row, factors, width);
    return true;
}

} // namespace zel
