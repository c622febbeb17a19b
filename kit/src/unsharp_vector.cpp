// The Gaussian unsharp mask with AVX-512 in single precision, giving exactly the results of
// the double-precision definition: each blurred sample is computed in floats, whose error is
// bounded; a sample whose float sum lies so near a rounding boundary that the error could
// cross it is computed again in double precision, tap by tap as defined. The horizontal
// blur is kept as a ring of float rows, so the vertical blur and the combination follow row
// by row without a second image.
#include "blur_p.h"

// GCC 12's AVX-512 headers build their undefined vectors from themselves, which
// -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#define ZEL_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

namespace zel {
namespace {

constexpr int kLanes = 16;

struct Blur {
    const std::vector<double>& kernel;
    std::vector<float> halfKernel; // single-precision weights from the centre outwards
    int n, m;
    float margin; // how near a rounding boundary a float sum may lie before it is redone
    std::vector<const float*> rowTaps; // the horizontal taps: the line from each tap's offset
};

double exactSum(const Blur& blur, const float* const* taps, int i)
{
    double sum = 0;
    for (int j = 0; j < blur.n; ++j)
        sum += blur.kernel[j] * taps[j][i];
    return sum;
}

// A sample near the ends of a line: the taps first..last that fall inside it, divided by their
// weights. taps[j] is the line of tap j for j in first..last.
double exactBorderSum(const Blur& blur, const float* const* taps, int first, int last, int i)
{
    double sum = 0, scale = 0;
    for (int j = first; j <= last; ++j) {
        sum += blur.kernel[j] * taps[j][i];
        scale += blur.kernel[j];
    }
    return sum / scale;
}

// Whole vectors where all 16 lanes are wanted: masked stores are slow on some processors.
ZEL_VECTOR_TARGET inline __m512 load(__mmask16 lanes, const float* from)
{
    return lanes == 0xFFFF ? _mm512_loadu_ps(from) : _mm512_maskz_loadu_ps(lanes, from);
}

ZEL_VECTOR_TARGET inline void store(__mmask16 lanes, float* to, __m512 value)
{
    if (lanes == 0xFFFF)
        _mm512_storeu_ps(to, value);
    else
        _mm512_mask_storeu_ps(to, lanes, value);
}

float roundedByte(double value)
{
    return static_cast<float>(static_cast<int>(value + 0.5));
}

// Rounds 16 float sums half up into out and returns the lanes whose sum lies within the
// margin of a rounding boundary (a half), which redoDoubtful sums again in double
// precision. Elsewhere rounding to nearest is rounding half up.
ZEL_VECTOR_TARGET inline __mmask16 roundSums(float* out, __mmask16 lanes, __m512 sum, __m512 doubtfulAbove)
{
    const __m512 offNearest = _mm512_reduce_ps(sum, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    store(lanes, out, _mm512_sub_ps(sum, offNearest));
    return _mm512_mask_cmp_ps_mask(lanes, _mm512_abs_ps(offNearest), doubtfulAbove, _CMP_GT_OQ);
}

// Few sums are doubtful, so their exact sums are kept out of the vector loops.
__attribute__((noinline, cold)) void redoDoubtful(const Blur& blur, const float* const* taps, float* out, int i,
                                                  __mmask16 doubtful)
{
    while (doubtful) {
        const int lane = __builtin_ctz(doubtful);
        doubtful = static_cast<__mmask16>(doubtful & (doubtful - 1));
        out[i + lane] = roundedByte(exactSum(blur, taps, i + lane));
    }
}

// out[i] = the blur of the centre line taps[m] at every i, the taps being n lines (rows of the
// ring, or one row shifted by a pixel per tap), for count samples. Four vectors are summed
// side by side so that the multiply-adds do not wait for each other.
ZEL_VECTOR_TARGET void blurLines(const Blur& blur, const float* const* taps, float* out, int count)
{
    constexpr int kBlock = 4 * kLanes;
    const int m = blur.m;
    const __m512 doubtfulAbove = _mm512_set1_ps(0.5f - blur.margin);
    int i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const __m512 centre = _mm512_set1_ps(blur.halfKernel[0]);
        __m512 sum[4];
        for (int v = 0; v < 4; ++v)
            sum[v] = _mm512_mul_ps(centre, _mm512_loadu_ps(taps[m] + i + v * kLanes));
        for (int d = 1; d <= m; ++d) {
            const __m512 weight = _mm512_set1_ps(blur.halfKernel[d]);
            const float* before = taps[m - d] + i;
            const float* after = taps[m + d] + i;
            for (int v = 0; v < 4; ++v)
                sum[v] = _mm512_fmadd_ps(
                    weight, _mm512_add_ps(_mm512_loadu_ps(before + v * kLanes), _mm512_loadu_ps(after + v * kLanes)),
                    sum[v]);
        }
        __mmask16 doubtful[4];
        for (int v = 0; v < 4; ++v)
            doubtful[v] = roundSums(out + i + v * kLanes, 0xFFFF, sum[v], doubtfulAbove);
        if (doubtful[0] | doubtful[1] | doubtful[2] | doubtful[3])
            for (int v = 0; v < 4; ++v)
                redoDoubtful(blur, taps, out, i + v * kLanes, doubtful[v]);
    }
    for (; i < count; i += kLanes) {
        const __mmask16 lanes = count - i >= kLanes ? 0xFFFF : static_cast<__mmask16>((1u << (count - i)) - 1);
        __m512 sum = _mm512_mul_ps(_mm512_set1_ps(blur.halfKernel[0]), load(lanes, taps[m] + i));
        for (int d = 1; d <= m; ++d) {
            const __m512 pair = _mm512_add_ps(load(lanes, taps[m - d] + i), load(lanes, taps[m + d] + i));
            sum = _mm512_fmadd_ps(_mm512_set1_ps(blur.halfKernel[d]), pair, sum);
        }
        if (const __mmask16 doubtful = roundSums(out + i, lanes, sum, doubtfulAbove))
            redoDoubtful(blur, taps, out, i, doubtful);
    }
}

// The vertical blur of two neighbouring rows at once from the n + 1 ring rows taps[0..n]:
// row y uses taps[0..n-1], row y + 1 taps[1..n]. Each ring row is loaded once for both.
ZEL_VECTOR_TARGET void blurTwoRows(const Blur& blur, const float* const* taps, float* out, float* nextOut,
                                   int count)
{
    const int m = blur.m;
    const __m512 doubtfulAbove = _mm512_set1_ps(0.5f - blur.margin);
    for (int i = 0; i < count; i += kLanes) {
        const __mmask16 lanes = count - i >= kLanes ? 0xFFFF : static_cast<__mmask16>((1u << (count - i)) - 1);
        __m512 below = load(lanes, taps[m] + i), above = load(lanes, taps[m + 1] + i);
        const __m512 centre = _mm512_set1_ps(blur.halfKernel[0]);
        __m512 sum = _mm512_mul_ps(centre, below), nextSum = _mm512_mul_ps(centre, above);
        for (int d = 1; d <= m; ++d) {
            // below holds taps[m - d + 1] and above taps[m + d] from the step before.
            const __m512 farBelow = load(lanes, taps[m - d] + i), farAbove = load(lanes, taps[m + d + 1] + i);
            const __m512 weight = _mm512_set1_ps(blur.halfKernel[d]);
            sum = _mm512_fmadd_ps(weight, _mm512_add_ps(farBelow, above), sum);
            nextSum = _mm512_fmadd_ps(weight, _mm512_add_ps(below, farAbove), nextSum);
            below = farBelow;
            above = farAbove;
        }
        const __mmask16 doubtful = roundSums(out + i, lanes, sum, doubtfulAbove);
        const __mmask16 nextDoubtful = roundSums(nextOut + i, lanes, nextSum, doubtfulAbove);
        if (doubtful | nextDoubtful) {
            redoDoubtful(blur, taps, out, i, doubtful);
            redoDoubtful(blur, taps + 1, nextOut, i, nextDoubtful);
        }
    }
}

// A row within m of the top or bottom: the taps first..last inside the image, divided by their
// weights, in double precision exactly as defined, eight samples at a time.
ZEL_VECTOR_TARGET void blurBorderRow(const Blur& blur, const float* const* taps, int first, int last, float* out,
                                     int count)
{
    double scale = 0;
    for (int j = first; j <= last; ++j)
        scale += blur.kernel[j];
    const __m512d scaleVector = _mm512_set1_pd(scale), half = _mm512_set1_pd(0.5);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m512d sum = _mm512_setzero_pd();
        for (int j = first; j <= last; ++j)
            sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_set1_pd(blur.kernel[j]),
                                                   _mm512_cvtps_pd(_mm256_loadu_ps(taps[j] + i))));
        const __m512d shifted = _mm512_add_pd(_mm512_div_pd(sum, scaleVector), half);
        _mm256_storeu_ps(out + i, _mm512_cvtpd_ps(_mm512_roundscale_pd(shifted, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)));
    }
    for (; i < count; ++i)
        out[i] = roundedByte(exactBorderSum(blur, taps, first, last, i));
}

// new sample = trunc(o + amount x (o - b)), the difference dropped below the threshold.
ZEL_VECTOR_TARGET void sharpenRow(unsigned char* row, const float* blurred, int count, float amount, int threshold)
{
    const __m512 amountVector = _mm512_set1_ps(amount);
    const __m512 thresholdVector = _mm512_set1_ps(static_cast<float>(threshold));
    const __m512 zero = _mm512_setzero_ps(), top = _mm512_set1_ps(255.0f);
    for (int i = 0; i < count; i += kLanes) {
        const __mmask16 lanes = count - i >= kLanes ? 0xFFFF : static_cast<__mmask16>((1u << (count - i)) - 1);
        const __m128i bytes = lanes == 0xFFFF ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i))
                                              : _mm_maskz_loadu_epi8(lanes, row + i);
        const __m512 original = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(bytes));
        __m512 difference = _mm512_sub_ps(original, load(lanes, blurred + i));
        if (threshold > 0) {
            const __m512 twice = _mm512_abs_ps(_mm512_add_ps(difference, difference));
            difference = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(twice, thresholdVector, _CMP_GE_OQ), difference);
        }
        const __m512 value = _mm512_min_ps(
            _mm512_max_ps(_mm512_add_ps(original, _mm512_mul_ps(amountVector, difference)), zero), top);
        const __m512i level = _mm512_cvttps_epi32(value);
        if (lanes == 0xFFFF)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm512_cvtepi32_epi8(level));
        else
            _mm_mask_storeu_epi8(row + i, lanes, _mm512_cvtepi32_epi8(level));
    }
}

ZEL_VECTOR_TARGET void toFloats(const unsigned char* in, float* out, int count)
{
    for (int i = 0; i < count; i += kLanes) {
        const __mmask16 lanes = count - i >= kLanes ? 0xFFFF : static_cast<__mmask16>((1u << (count - i)) - 1);
        const __m128i bytes = lanes == 0xFFFF ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))
                                              : _mm_maskz_loadu_epi8(lanes, in + i);
        store(lanes, out + i, _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(bytes)));
    }
}

struct Rows {
    int width, height, channels, stride, samples;
};

// The samples within m pixels of one end of a row, eight at a time: which taps each lane
// uses (mask per chunk and tap) and the weights of those taps, summed in order.
struct RowEnd {
    int firstSample;                 // of the end, in the row
    std::vector<std::uint8_t> taps;  // lanes using tap j in chunk c: taps[c * n + j]
    std::vector<double> scale;       // per sample of the end
};

RowEnd rowEnd(const Blur& blur, int width, int channels, bool left)
{
    const int count = blur.m * channels, chunks = (count + 7) / 8;
    RowEnd end{left ? 0 : (width - blur.m) * channels, std::vector<std::uint8_t>(chunks * blur.n, 0),
               std::vector<double>(chunks * 8, 1.0)};
    for (int e = 0; e < count; ++e) {
        const int pixel = (end.firstSample + e) / channels;
        double scale = 0;
        for (int j = 0; j < blur.n; ++j) {
            const int source = pixel - blur.m + j;
            if (source < 0 || source >= width)
                continue;
            end.taps[(e / 8) * blur.n + j] |= static_cast<std::uint8_t>(1u << (e % 8));
            scale += blur.kernel[j];
        }
        end.scale[e] = scale;
    }
    return end;
}

// sum / scale over the taps inside the row, in double precision exactly as defined.
ZEL_VECTOR_TARGET void blurRowEnd(const Blur& blur, const RowEnd& end, const float* line, float* out, int channels)
{
    const int count = blur.m * channels;
    for (int e = 0; e < count; e += 8) {
        const __mmask8 lanes = count - e >= 8 ? 0xFF : static_cast<__mmask8>((1u << (count - e)) - 1);
        const int at = end.firstSample + e;
        __m512d sum = _mm512_setzero_pd();
        for (int j = 0; j < blur.n; ++j) {
            const __mmask8 inside = end.taps[(e / 8) * blur.n + j];
            if (!inside)
                continue;
            const __m512d samples = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(inside, line + at + (j - blur.m) * channels));
            sum = _mm512_mask_add_pd(sum, inside, sum, _mm512_mul_pd(_mm512_set1_pd(blur.kernel[j]), samples));
        }
        const __m512d shifted = _mm512_add_pd(_mm512_div_pd(sum, _mm512_loadu_pd(end.scale.data() + e)),
                                              _mm512_set1_pd(0.5));
        _mm256_mask_storeu_ps(out + at, lanes,
                              _mm512_cvtpd_ps(_mm512_roundscale_pd(shifted, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)));
    }
}

// One horizontally blurred row into out: the ends of the row (nearer than m pixels) are
// normalised by the weights inside it, as defined, in double precision.
void blurRow(const Blur& blur, const Rows& rows, const RowEnd (&ends)[2], const unsigned char* imageRow,
             float* line, float* out)
{
    toFloats(imageRow, line, rows.samples);
    blurRowEnd(blur, ends[0], line, out, rows.channels);
    blurRowEnd(blur, ends[1], line, out, rows.channels);
    // Tap j of output sample i (counted from pixel m) is sample i + j x ch of the line.
    blurLines(blur, blur.rowTaps.data(), out + blur.m * rows.channels, (rows.width - 2 * blur.m) * rows.channels);
}

bool processorSuits()
{
    static const bool suits = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return suits;
}

} // namespace

bool gaussianUnsharpVector(unsigned char* image, int width, int height, int channels, int stride,
                           const std::vector<double>& kernel, float amount, int threshold)
{
    const int n = static_cast<int>(kernel.size()), m = n / 2;
    if (!processorSuits() || n > width || n > height)
        return false;
    Blur blur{kernel, std::vector<float>(m + 1), n, m, 0.0f, std::vector<const float*>(n)};
    for (int d = 0; d <= m; ++d)
        blur.halfKernel[d] = static_cast<float>(kernel[m + d]);
    // Each of the m + 1 single-precision steps errs by at most 2^-24 of a sum below 512.
    blur.margin = static_cast<float>((m + 3) * 4e-5);
    const Rows rows{width, height, channels, stride, width * channels};

    // Rows start on 64-byte boundaries, so that the vertical blur's loads never straddle two
    // cache lines. The ring holds the n + 1 horizontally blurred rows that two output rows use.
    const int ringRows = n + 1;
    const std::size_t rowFloats = (static_cast<std::size_t>(rows.samples) + 2 * kLanes) / kLanes * kLanes;
    // Kept per thread between calls: a fresh block on every frame costs its page faults again.
    thread_local std::vector<float> storage;
    storage.resize(std::max(storage.size(), rowFloats * (ringRows + 3) + kLanes));
    float* const ringStart =
        reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(storage.data()) + 63) & ~std::uintptr_t(63));
    float* const line = ringStart + rowFloats * ringRows;
    for (int j = 0; j < n; ++j)
        blur.rowTaps[j] = line + j * channels;
    const RowEnd ends[2] = {rowEnd(blur, width, channels, true), rowEnd(blur, width, channels, false)};
    float* const blurred = line + rowFloats;
    float* const nextBlurred = blurred + rowFloats;
    auto ringRow = [&](int r) { return ringStart + static_cast<std::size_t>(r % ringRows) * rowFloats; };
    auto imageRow = [&](int r) { return image + static_cast<std::size_t>(r) * stride; };

    int nextRow = 0;
    std::vector<const float*> taps(n + 1);
    for (int y = 0; y < height;) {
        const bool twoInterior = y >= m && y + 1 + m <= height - 1;
        for (; nextRow <= std::min(y + m + (twoInterior ? 1 : 0), height - 1); ++nextRow)
            blurRow(blur, rows, ends, imageRow(nextRow), line, ringRow(nextRow));
        if (twoInterior) {
            for (int j = 0; j <= n; ++j)
                taps[j] = ringRow(y - m + j);
            blurTwoRows(blur, taps.data(), blurred, nextBlurred, rows.samples);
            sharpenRow(imageRow(y), blurred, rows.samples, amount, threshold);
            sharpenRow(imageRow(y + 1), nextBlurred, rows.samples, amount, threshold);
            y += 2;
            continue;
        }
        const int first = std::max(m - y, 0), last = std::min(height - 1 - y + m, n - 1);
        for (int j = first; j <= last; ++j)
            taps[j] = ringRow(y - m + j);
        if (first == 0 && last == n - 1) {
            blurLines(blur, taps.data(), blurred, rows.samples);
        } else {
            blurBorderRow(blur, taps.data(), first, last, blurred, rows.samples);
        }
        sharpenRow(imageRow(y), blurred, rows.samples, amount, threshold);
        ++y;
    }
    return true;
}

} // namespace zel
