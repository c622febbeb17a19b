// The sample rows with AVX2, 16 samples a step; the scaling with AVX-512 where the
// processor has it: in fixed point for ratios below 2, otherwise in double precision,
// whose conversions take twice as many samples as with AVX2.

#include "SampleRows.h"

#include <algorithm>
#include <cmath>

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

// The product of one sample as the definition has it.
inline std::uint16_t exactProduct(std::uint16_t sample, double ratio)
{
    return static_cast<std::uint16_t>(std::min(std::trunc(sample * ratio), 65535.0));
}

// For a ratio below 2, 32 samples a step in fixed point: the ratio's fraction f as a 32-bit
// number F = floor(f x 2^32), and the whole part of sample x F / 2^32 from three 16-bit
// multiplies. That product lies less than 2^-16 below sample x f. So where its fraction
// lies at least 2^-15 from a whole number, its whole part is the exact product's, which
// the double-precision product, off by less than 2^-36, does not cross either. The few
// samples nearer a whole number take the double-precision product.
QCAM_AVX512 std::uint32_t scaleFixed(std::uint16_t* row, std::uint32_t samples, double ratio)
{
    const bool addsSample = ratio >= 1.0;
    const double fraction = addsSample ? ratio - 1.0 : ratio;  // exact for a ratio in [1, 2)
    const auto fixed = static_cast<std::uint32_t>(fraction * 4294967296.0);
    const __m512i high = _mm512_set1_epi16(static_cast<short>(fixed >> 16));
    const __m512i low = _mm512_set1_epi16(static_cast<short>(fixed & 0xFFFF));
    const __m512i one = _mm512_set1_epi16(1), two = _mm512_set1_epi16(2), three = _mm512_set1_epi16(3);
    std::uint32_t x = 0;
    for (; x + 32 <= samples; x += 32) {
        const __m512i value = _mm512_loadu_si512(row + x);
        const __m512i upper = _mm512_mulhi_epu16(value, high);
        const __m512i middle = _mm512_mullo_epi16(value, high);
        const __m512i fractionBits = _mm512_add_epi16(middle, _mm512_mulhi_epu16(value, low));
        __m512i product = _mm512_mask_add_epi16(upper, _mm512_cmplt_epu16_mask(fractionBits, middle), upper, one);
        if (addsSample) product = _mm512_adds_epu16(value, product);  // saturates at 65535
        // With F = 0 every fraction is below 2^-16 and no sample is near a whole number.
        __mmask32 nearWhole = fixed == 0 ? 0 : _mm512_cmple_epu16_mask(_mm512_add_epi16(fractionBits, two), three);
        if (nearWhole != 0) {
            alignas(64) std::uint16_t in[32];
            _mm512_store_si512(in, value);
            for (; nearWhole != 0; nearWhole &= nearWhole - 1) {
                const int lane = __builtin_ctz(nearWhole);
                product = _mm512_mask_set1_epi16(product, __mmask32{1} << lane, exactProduct(in[lane], ratio));
            }
        }
        _mm512_storeu_si512(row + x, product);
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
    if (hasAvx512()) return ratio < 2.0 ? scaleFixed(row, samples, ratio) : scaleWide(row, samples, ratio);
    return hasAvx2() ? scale(row, samples, ratio) : 0;
}

}  // namespace qcam
