// The 24-bit colour step with AVX-512 from the linear map, 16 pixels at a time: the levels
// above black, each up to its input's ceiling, times the 3 x 3 matrix in fixed point,
// rounded; a sum that lies within its guard of a rounding boundary takes the
// double-precision terms instead, so every entry is the table's.

#include "ColourStep.h"

// GCC 12's AVX-512 headers build their undefined vectors from themselves, which
// -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#define QCAM_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi")))

namespace qcam {

namespace {

constexpr std::uint32_t kLanes = 16;

bool processorSuits()
{
    static const bool suits = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                              __builtin_cpu_supports("avx512vbmi");
    return suits;
}

// Where the packs leave entry sample r of pixel i among the 64 bytes of a vector: 128-bit
// lane i / 4 holds pixels 4 (i / 4) .. + 3 as samples 0, 1, 2, 2 in 4-byte groups.
constexpr std::uint32_t packedPosition(std::uint32_t r, std::uint32_t i)
{
    return 16 * (i / 4) + 4 * r + i % 4;
}

struct Vectors {
    __m512i plane[3];  // where sample c of each of 16 pixels comes from, as the low byte of a lane
    __m512i join;      // the packed entries back to 16 pixels of 3 bytes
    __m512i black, ceiling, half, fraction, shift;
    __m512i coefficient[3][3], guard[3], twoGuards[3];
    __m512i tone[4];  // the tone table, 64 entries each
};

QCAM_VECTOR_TARGET Vectors vectorsOf(const ColourLevels& levels, const std::uint8_t* tone)
{
    const LinearColourMap& map = levels.linear;
    alignas(64) std::uint8_t plane[3][64] = {}, join[64] = {}, ceiling[64] = {};
    for (std::uint32_t i = 0; i < kLanes; ++i)
        for (std::uint32_t c = 0; c < 3; ++c) {
            plane[c][4 * i] = static_cast<std::uint8_t>(3 * i + c);
            join[3 * i + c] = static_cast<std::uint8_t>(packedPosition(c, i));
            ceiling[3 * i + c] = map.ceiling[c];
        }
    Vectors v;
    for (int c = 0; c < 3; ++c) v.plane[c] = _mm512_load_si512(plane[c]);
    v.join = _mm512_load_si512(join);
    v.black = _mm512_set1_epi8(static_cast<char>(map.black));
    v.ceiling = _mm512_load_si512(ceiling);
    v.half = _mm512_set1_epi32(1 << (levels.shift - 1));
    v.fraction = _mm512_set1_epi32((1 << levels.shift) - 1);
    v.shift = _mm512_set1_epi32(levels.shift);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) v.coefficient[r][c] = _mm512_set1_epi32(map.coefficient[r][c]);
        v.guard[r] = _mm512_set1_epi32(map.guard[r]);
        v.twoGuards[r] = _mm512_set1_epi32(2 * map.guard[r]);
    }
    for (int k = 0; k < 4; ++k) v.tone[k] = _mm512_loadu_si512(tone + 64 * k);
    return v;
}

// The rounded sums of entry sample r of the 16 pixels (still to be clamped), and the lanes
// whose sums lie near a rounding boundary.
QCAM_VECTOR_TARGET inline __m512i roundedSums(const Vectors& v, int r, const __m512i above[3], __mmask16& near)
{
    __m512i sum = _mm512_add_epi32(_mm512_mullo_epi32(above[0], v.coefficient[r][0]),
                                   _mm512_mullo_epi32(above[1], v.coefficient[r][1]));
    sum = _mm512_add_epi32(_mm512_add_epi32(sum, _mm512_mullo_epi32(above[2], v.coefficient[r][2])), v.half);
    near = _mm512_cmplt_epi32_mask(_mm512_and_si512(_mm512_add_epi32(sum, v.guard[r]), v.fraction), v.twoGuards[r]);
    return _mm512_srav_epi32(sum, v.shift);
}

// The entries whose sums lay near a boundary, from the double-precision terms; the pixels
// are still the input ones.
QCAM_VECTOR_TARGET __m512i exactNear(__m512i entries, const __mmask16 near[3], const ColourLevels& levels,
                                     const std::uint8_t* pixels)
{
    alignas(64) std::uint8_t bytes[64];
    _mm512_store_si512(bytes, entries);
    for (std::uint32_t r = 0; r < 3; ++r)
        for (unsigned lanes = near[r]; lanes != 0; lanes &= lanes - 1) {
            const auto lane = static_cast<std::uint32_t>(__builtin_ctz(lanes));
            bytes[packedPosition(r, lane)] = exactEntry(levels, static_cast<int>(r), pixels + 3 * lane);
        }
    return _mm512_load_si512(bytes);
}

// A row's histogram as four tables counted in turn: counts of one level close together
// would otherwise wait on each other.
struct Counts {
    alignas(64) std::uint32_t table[4][256];
};

// The 12 entry samples of the 4 pixels of a 128-bit lane, from registers.
QCAM_VECTOR_TARGET inline void countLane(__m128i lane, Counts& counts)
{
    std::uint64_t first = static_cast<std::uint64_t>(_mm_cvtsi128_si64(lane));
    std::uint32_t rest = static_cast<std::uint32_t>(_mm_extract_epi32(lane, 2));
    for (int i = 0; i < 8; ++i, first >>= 8) ++counts.table[i & 3][first & 0xFF];
    for (int i = 0; i < 4; ++i, rest >>= 8) ++counts.table[i][rest & 0xFF];
}

QCAM_VECTOR_TARGET void countEntries(__m512i entries, const Vectors& v, std::uint32_t pixels, Counts& counts)
{
    if (pixels == kLanes) {
        countLane(_mm512_castsi512_si128(entries), counts);
        countLane(_mm512_extracti32x4_epi32(entries, 1), counts);
        countLane(_mm512_extracti32x4_epi32(entries, 2), counts);
        countLane(_mm512_extracti32x4_epi32(entries, 3), counts);
        return;
    }
    alignas(64) std::uint8_t counted[64];
    _mm512_store_si512(counted, _mm512_permutexvar_epi8(v.join, entries));
    for (std::uint32_t i = 0; i < 3 * pixels; ++i) ++counts.table[0][counted[i]];
}

QCAM_VECTOR_TARGET void addCounts(const Counts& counts, std::uint32_t* histogram)
{
    for (int level = 0; level < 256; ++level)
        histogram[level] += counts.table[0][level] + counts.table[1][level] + counts.table[2][level] +
                            counts.table[3][level];
}

// 16 pixels at `at`: only the last pixels of a row are loaded and stored under a mask, which
// is slower on some processors; the others read 16 bytes more than they use.
QCAM_VECTOR_TARGET inline __m512i loadPixels(const std::uint8_t* at, std::uint32_t pixels, bool readsBeyond)
{
    if (pixels == kLanes && readsBeyond) return _mm512_loadu_si512(at);
    return _mm512_maskz_loadu_epi8((std::uint64_t{1} << (3 * pixels)) - 1, at);
}

QCAM_VECTOR_TARGET inline void storePixels(std::uint8_t* at, std::uint32_t pixels, __m512i value)
{
    if (pixels < kLanes) {
        _mm512_mask_storeu_epi8(at, (std::uint64_t{1} << (3 * pixels)) - 1, value);
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm512_castsi512_si256(value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 32), _mm512_extracti32x4_epi32(value, 2));
}

QCAM_VECTOR_TARGET void colourRowVector(std::uint8_t* row, std::uint32_t width, const ColourLevels& levels,
                                        const std::uint8_t* tone, std::uint32_t* histogram)
{
    const Vectors v = vectorsOf(levels, tone);
    Counts counts;
    if (histogram != nullptr) counts = Counts{};
    constexpr __mmask64 kLowBytes = 0x1111111111111111u;
    for (std::uint32_t x = 0; x < width; x += kLanes) {
        const std::uint32_t pixels = width - x < kLanes ? width - x : kLanes;
        const auto lanes = static_cast<__mmask16>((1u << pixels) - 1);
        std::uint8_t* at = row + 3 * x;
        // A whole load reads up to 16 bytes past the block: still in the row while 6 more
        // pixels follow.
        const __m512i aboveBlack = _mm512_min_epu8(
            _mm512_subs_epu8(loadPixels(at, pixels, x + kLanes + 6 <= width), v.black), v.ceiling);
        const __m512i above[3] = {_mm512_maskz_permutexvar_epi8(kLowBytes, v.plane[0], aboveBlack),
                                  _mm512_maskz_permutexvar_epi8(kLowBytes, v.plane[1], aboveBlack),
                                  _mm512_maskz_permutexvar_epi8(kLowBytes, v.plane[2], aboveBlack)};
        __mmask16 near[3];
        const __m512i first = roundedSums(v, 0, above, near[0]), second = roundedSums(v, 1, above, near[1]),
                      third = roundedSums(v, 2, above, near[2]);
        // Saturating packs clamp the sums to 0..255.
        __m512i entries = _mm512_packus_epi16(_mm512_packs_epi32(first, second), _mm512_packs_epi32(third, third));
        if (((near[0] | near[1] | near[2]) & lanes) != 0) {
            for (__mmask16& lanesNear : near) lanesNear &= lanes;
            entries = exactNear(entries, near, levels, at);
        }
        if (histogram != nullptr) countEntries(entries, v, pixels, counts);
        const __m512i toned = _mm512_mask_blend_epi8(_mm512_movepi8_mask(entries),
                                                     _mm512_permutex2var_epi8(v.tone[0], entries, v.tone[1]),
                                                     _mm512_permutex2var_epi8(v.tone[2], entries, v.tone[3]));
        storePixels(at, pixels, _mm512_permutexvar_epi8(v.join, toned));
    }
    if (histogram != nullptr) addCounts(counts, histogram);
}

}  // namespace

bool colourRowWithVectors(std::uint8_t* row, std::uint32_t width, const ColourLevels& levels, const std::uint8_t* tone,
                          std::uint32_t* histogram)
{
    if (!levels.linear.usable || !processorSuits()) return false;
    colourRowVector(row, width, levels, tone, histogram);
    return true;
}

}  // namespace qcam
