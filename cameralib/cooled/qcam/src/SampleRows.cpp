// The sample rows with AVX2, 16 samples a step; the scaling with AVX-512 where the
// processor has it, whose conversions take twice as many samples.

#include "SampleRows.h"

// GCC 12's AVX-512 headers build their undefined vectors from themselves, which
// -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#define QCAM_AVX2 __attribute__((target("avx2")))
#define QCAM_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace qcam {

namespace {

constexpr std::uint32_t kStep = 16;

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

bool hasAvx512()
{
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return avx512;
}

QCAM_AVX2 inline __m256i load(const void* at)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}

QCAM_AVX2 inline void store(void* at, __m256i value)
{
    _mm256_storeu_si256(static_cast<__m256i*>(at), value);
}

QCAM_AVX2 std::uint32_t swapBytes(const std::uint8_t* in, std::uint32_t samples, std::uint8_t* out)
{
    const __m256i exchange = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4,
                                              7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    std::uint32_t x = 0;
    for (; x + kStep <= samples; x += kStep) store(out + 2 * x, _mm256_shuffle_epi8(load(in + 2 * x), exchange));
    return x;
}

QCAM_AVX2 std::uint32_t shift(std::uint16_t* row, std::uint32_t samples, std::int32_t by)
{
    // Saturating 16-bit arithmetic clamps to 0..65535 on its own.
    const __m256i amount = _mm256_set1_epi16(static_cast<short>(by < 0 ? -by : by));
    std::uint32_t x = 0;
    for (; x + kStep <= samples; x += kStep) {
        const __m256i value = load(row + x);
        store(row + x, by < 0 ? _mm256_adds_epu16(value, amount) : _mm256_subs_epu16(value, amount));
    }
    return x;
}

QCAM_AVX2 std::uint32_t add(const std::uint16_t* row, std::uint32_t samples, std::uint64_t& sum)
{
    // The low and high bytes of the samples summed apart, eight at a time, in 64-bit lanes.
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF), zero = _mm256_setzero_si256();
    __m256i low = zero, high = zero;
    std::uint32_t x = 0;
    for (; x + kStep <= samples; x += kStep) {
        const __m256i value = load(row + x);
        low = _mm256_add_epi64(low, _mm256_sad_epu8(_mm256_and_si256(value, lowBytes), zero));
        high = _mm256_add_epi64(high, _mm256_sad_epu8(_mm256_srli_epi16(value, 8), zero));
    }
    alignas(32) std::uint64_t lanes[2][4];
    store(lanes[0], low);
    store(lanes[1], high);
    for (int i = 0; i < 4; ++i) sum += lanes[0][i] + (lanes[1][i] << 8);
    return x;
}

// Eight samples: the products in double precision, cut toward zero, at most 65535.
QCAM_AVX2 inline __m128i scaled(__m128i samples, __m256d ratio)
{
    const __m256d top = _mm256_set1_pd(65535.0);
    const __m256d low = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu16_epi32(samples)), ratio);
    const __m256d high = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu16_epi32(_mm_srli_si128(samples, 8))), ratio);
    const __m128i lowWords = _mm256_cvttpd_epi32(_mm256_min_pd(low, top));
    const __m128i highWords = _mm256_cvttpd_epi32(_mm256_min_pd(high, top));
    return _mm_packus_epi32(lowWords, highWords);
}

QCAM_AVX2 std::uint32_t scale(std::uint16_t* row, std::uint32_t samples, double ratio)
{
    const __m256d by = _mm256_set1_pd(ratio);
    std::uint32_t x = 0;
    for (; x + kStep <= samples; x += kStep) {
        const __m256i value = load(row + x);
        store(row + x, _mm256_set_m128i(scaled(_mm256_extracti128_si256(value, 1), by),
                                        scaled(_mm256_castsi256_si128(value), by)));
    }
    return x;
}

// Eight samples at a time in double precision, as scaled() does.
QCAM_AVX512 std::uint32_t scaleWide(std::uint16_t* row, std::uint32_t samples, double ratio)
{
    const __m512d by = _mm512_set1_pd(ratio), top = _mm512_set1_pd(65535.0);
    std::uint32_t x = 0;
    for (; x + kStep <= samples; x += kStep) {
        const __m512i value = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)));
        const __m512d low = _mm512_mul_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(value)), by);
        const __m512d high = _mm512_mul_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(value, 1)), by);
        const __m512i words = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(_mm512_min_pd(low, top))),
                                                 _mm512_cvttpd_epi32(_mm512_min_pd(high, top)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), _mm512_cvtepi32_epi16(words));
    }
    return x;
}

}  // namespace

std::uint32_t swapBytesOfRow(const std::uint8_t* in, std::uint32_t samples, std::uint8_t* out)
{
    return hasAvx2() ? swapBytes(in, samples, out) : 0;
}

std::uint32_t shiftRow(std::uint16_t* row, std::uint32_t samples, std::int32_t shift)
{
    return hasAvx2() ? qcam::shift(row, samples, shift) : 0;
}

std::uint32_t addRow(const std::uint16_t* row, std::uint32_t samples, std::uint64_t& sum)
{
    return hasAvx2() ? add(row, samples, sum) : 0;
}

std::uint32_t scaleRow(std::uint16_t* row, std::uint32_t samples, double ratio)
{
    if (hasAvx512()) return scaleWide(row, samples, ratio);
    return hasAvx2() ? scale(row, samples, ratio) : 0;
}

}  // namespace qcam
