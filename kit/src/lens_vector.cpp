// The lens correction's per-sample multiplication with AVX-512 in fixed point, 16 samples at
// a time: sample x factor + 2^21 in 32 bits, its top bits the rounded product; a product
// within the margin of a rounding boundary is computed again in double precision. The 16
// pixel factors of a step are spread over the channels x 16 samples of its pixels.
#include "lens_p.h"

// GCC 12's AVX-512 headers build their undefined vectors from themselves, which
// -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#define ZEL_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vl")))

namespace zel {
namespace {

constexpr int kLanes = 16;
constexpr int kMostChannels = 4;

bool processorSuits()
{
    static const bool suits = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512vl");
    return suits;
}

struct Spread {
    // spread[j]: for the j-th 16 samples of 16 pixels, the pixel of each sample
    __m512i spread[kMostChannels];
};

ZEL_VECTOR_TARGET Spread spreadOf(int channels)
{
    Spread s{};
    for (int j = 0; j < channels; ++j) {
        alignas(64) int pixel[kLanes];
        for (int i = 0; i < kLanes; ++i)
            pixel[i] = (kLanes * j + i) / channels;
        s.spread[j] = _mm512_load_si512(pixel);
    }
    return s;
}

struct Constants {
    __m512i half, fraction, margin, twoMargins, top;
};

ZEL_VECTOR_TARGET Constants constants()
{
    return {_mm512_set1_epi32(1 << (kLensFixedBits - 1)), _mm512_set1_epi32((1 << kLensFixedBits) - 1),
            _mm512_set1_epi32(static_cast<int>(kLensFixedMargin)),
            _mm512_set1_epi32(static_cast<int>(2 * kLensFixedMargin)), _mm512_set1_epi32(255)};
}

// The products sample x factor + 2^21 of 16 samples.
ZEL_VECTOR_TARGET inline __m512i productsOf(const Constants& k, __m128i samples, __m512i factors)
{
    return _mm512_add_epi32(_mm512_mullo_epi32(_mm512_cvtepu8_epi32(samples), factors), k.half);
}

// The lanes whose products lie near a rounding boundary.
ZEL_VECTOR_TARGET inline __mmask16 doubtfulOf(const Constants& k, __m512i products, __mmask16 lanes)
{
    return _mm512_mask_cmplt_epu32_mask(lanes, _mm512_and_si512(_mm512_add_epi32(products, k.margin), k.fraction),
                                        k.twoMargins);
}

// The rounded products, at most 255.
ZEL_VECTOR_TARGET inline __m128i roundedOf(const Constants& k, __m512i products)
{
    return _mm512_cvtepi32_epi8(_mm512_min_epu32(_mm512_srli_epi32(products, kLensFixedBits), k.top));
}

// The doubtful samples of 16 at `at` again in double precision. Their factors are not 0
// (whose products lie far from any boundary), so each sample is its product less 2^21 over
// its factor.
ZEL_VECTOR_TARGET __attribute__((noinline)) void scaleExactly(unsigned char* at, __m512i products, __m512i factors,
                                                              __mmask16 doubtful, int first, int x, int channels,
                                                              const LensModel& lens, double dySquared)
{
    alignas(64) std::uint32_t product[kLanes], factor[kLanes];
    _mm512_store_si512(product, products);
    _mm512_store_si512(factor, factors);
    while (doubtful) {
        const int lane = __builtin_ctz(doubtful);
        doubtful = static_cast<__mmask16>(doubtful & (doubtful - 1));
        const auto sample = static_cast<unsigned char>((product[lane] - (1u << (kLensFixedBits - 1))) / factor[lane]);
        at[lane] = scaledExactly(sample, lensFactor(lens, dySquared, x + (first + lane) / channels));
    }
}

// 32 pixels a step in 16-bit lanes, twice as many samples an instruction: a factor is split
// into its high and low 16 bits, and three 16-bit multiplies give the product's high word
// (with the 2^21 added) and low word. wide.low[j] and wide.high[j] pick, for each sample of
// the j-th 32 samples, its pixel's low and high factor word from the 32 factors of the step.
struct Wide {
    __m512i low[kMostChannels], high[kMostChannels];
};

ZEL_VECTOR_TARGET Wide wideOf(int channels)
{
    Wide w{};
    for (int j = 0; j < channels; ++j) {
        alignas(64) std::uint16_t low[2 * kLanes], high[2 * kLanes];
        for (int i = 0; i < 2 * kLanes; ++i) {
            const int pixel = (2 * kLanes * j + i) / channels;
            low[i] = static_cast<std::uint16_t>(2 * pixel);
            high[i] = static_cast<std::uint16_t>(2 * pixel + 1);
        }
        w.low[j] = _mm512_load_si512(low);
        w.high[j] = _mm512_load_si512(high);
    }
    return w;
}

// The doubtful samples of 32 at `at` again in double precision, from their 16-bit samples.
ZEL_VECTOR_TARGET __attribute__((noinline)) void scaleWideExactly(unsigned char* at, __m512i samples,
                                                                  __mmask32 doubtful, int first, int x, int channels,
                                                                  const LensModel& lens, double dySquared)
{
    alignas(64) std::uint16_t sample[2 * kLanes];
    _mm512_store_si512(sample, samples);
    while (doubtful) {
        const int lane = __builtin_ctz(doubtful);
        doubtful &= doubtful - 1;
        at[lane] = scaledExactly(static_cast<unsigned char>(sample[lane]),
                                 lensFactor(lens, dySquared, x + (first + lane) / channels));
    }
}

// The 32-pixel steps of a row; how many pixels they did.
template <int kChannels>
ZEL_VECTOR_TARGET int scaleWideSteps(unsigned char* row, const std::uint32_t* factors, int width,
                                     const LensModel& lens, double dySquared)
{
    constexpr int kStep = 2 * kLanes;
    const Wide wide = wideOf(kChannels);
    const __m512i half = _mm512_set1_epi16(1 << (kLensFixedBits - 1 - 16)), top = _mm512_set1_epi16(255);
    // The product's bits 6 to 21 (the fraction less its lowest 6 bits) within 3 of a multiple
    // of 2^16: at most 191 units from a rounding boundary, wider than the margin.
    const __m512i near = _mm512_set1_epi16(3), nearBand = _mm512_set1_epi16(6);
    int x = 0;
    for (; x + kStep <= width; x += kStep) {
        const __m512i first = _mm512_loadu_si512(factors + x), second = _mm512_loadu_si512(factors + x + kLanes);
        unsigned char* at = row + x * kChannels;
        __m512i samples[kChannels];
        __mmask32 doubtful[kChannels], anyDoubtful = 0;
#pragma GCC unroll 4
        for (int j = 0; j < kChannels; ++j) {
            samples[j] = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kStep * j)));
            const __m512i low = _mm512_permutex2var_epi16(first, wide.low[j], second);
            const __m512i high = _mm512_permutex2var_epi16(first, wide.high[j], second);
            const __m512i lowWord = _mm512_mullo_epi16(samples[j], low);
            const __m512i highWord = _mm512_add_epi16(
                _mm512_add_epi16(_mm512_mullo_epi16(samples[j], high), _mm512_mulhi_epu16(samples[j], low)), half);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + kStep * j),
                                _mm512_cvtepi16_epi8(_mm512_min_epu16(_mm512_srli_epi16(highWord, 6), top)));
            const __m512i fraction = _mm512_or_si512(_mm512_slli_epi16(highWord, 10), _mm512_srli_epi16(lowWord, 6));
            doubtful[j] = _mm512_cmplt_epu16_mask(_mm512_add_epi16(fraction, near), nearBand);
            anyDoubtful |= doubtful[j];
        }
        if (anyDoubtful == 0)
            continue;
#pragma GCC unroll 4
        for (int j = 0; j < kChannels; ++j)
            if (doubtful[j])
                scaleWideExactly(at + kStep * j, samples[j], doubtful[j], kStep * j, x, kChannels, lens, dySquared);
    }
    return x;
}

// Rows of 32-pixel steps, then 16-pixel steps with whole loads and stores, the last pixels
// under masks (which are slow on some processors).
template <int kChannels>
ZEL_VECTOR_TARGET void scaleRow(unsigned char* row, const std::uint32_t* factors, int width, const LensModel& lens,
                                double dySquared)
{
    const Constants k = constants();
    const Spread spread = spreadOf(kChannels);
    int x = scaleWideSteps<kChannels>(row, factors, width, lens, dySquared);
    for (; x + kLanes <= width; x += kLanes) {
        const __m512i pixelFactors = _mm512_loadu_si512(factors + x);
        unsigned char* at = row + x * kChannels;
        __m512i sampleFactors[kChannels], products[kChannels];
        __mmask16 doubtful = 0;
#pragma GCC unroll 4
        for (int j = 0; j < kChannels; ++j) {
            sampleFactors[j] = _mm512_permutexvar_epi32(spread.spread[j], pixelFactors);
            products[j] = productsOf(k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + kLanes * j)),
                                     sampleFactors[j]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + kLanes * j), roundedOf(k, products[j]));
            doubtful |= doubtfulOf(k, products[j], 0xFFFF);
        }
        if (doubtful == 0)
            continue;
#pragma GCC unroll 4
        for (int j = 0; j < kChannels; ++j)
            if (const __mmask16 lanes = doubtfulOf(k, products[j], 0xFFFF))
                scaleExactly(at + kLanes * j, products[j], sampleFactors[j], lanes, kLanes * j, x, kChannels, lens,
                             dySquared);
    }
    if (x == width)
        return;
    const int pixels = width - x, samples = pixels * kChannels;
    const __m512i pixelFactors = _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << pixels) - 1), factors + x);
    for (int j = 0; kLanes * j < samples; ++j) {
        unsigned char* at = row + x * kChannels + kLanes * j;
        const int count = samples - kLanes * j;
        const __mmask16 lanes = count >= kLanes ? 0xFFFF : static_cast<__mmask16>((1u << count) - 1);
        const __m512i sampleFactors = _mm512_permutexvar_epi32(spread.spread[j], pixelFactors);
        const __m512i products = productsOf(k, _mm_maskz_loadu_epi8(lanes, at), sampleFactors);
        _mm_mask_storeu_epi8(at, lanes, roundedOf(k, products));
        if (const __mmask16 doubtful = doubtfulOf(k, products, lanes))
            scaleExactly(at, products, sampleFactors, doubtful, kLanes * j, x, kChannels, lens, dySquared);
    }
}

using RowScaling = void (*)(unsigned char*, const std::uint32_t*, int, const LensModel&, double);
constexpr RowScaling kRowScalings[kMostChannels] = {scaleRow<1>, scaleRow<2>, scaleRow<3>, scaleRow<4>};

} // namespace

bool scaleRowFixedVector(unsigned char* row, const std::uint32_t* factors, int width, int channels,
                         const LensModel& lens, double dySquared)
{
    if (channels > kMostChannels || !processorSuits())
        return false;
    kRowScalings[channels - 1](row, factors, width, lens, dySquared);
    return true;
}

} // namespace zel
