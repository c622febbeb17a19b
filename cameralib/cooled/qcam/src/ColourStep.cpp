// The 24-bit colour step from the per-level terms of the colour table, or from the table.

#include "ColourStep.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include <emmintrin.h>
#include <sys/mman.h>

#include <platform/Bands.h>

namespace qcam {

namespace {

// A fixed-point sum is off the exact one by at most 1.5 units (three rounded terms); a sum
// farther than this from a rounding boundary rounds as the double-precision sum does.
constexpr std::int32_t kGuard = 2;
constexpr int kMaxShift = 24;
constexpr int kMinShift = 8;

// The entry of one pixel: the three fixed-point sums, rounded, clamped to 0..255; those
// near a rounding boundary in double precision.
inline void entryOf(const ColourLevels& levels, const std::uint8_t* pixel, __m128i half, __m128i fraction,
                    __m128i shift, std::uint8_t* entry)
{
    const auto term = [&](int c) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(levels.fixed[c][pixel[c]].data()));
    };
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(term(0), term(1)), term(2)), half);
    // A sum (the half added) within kGuard of a multiple of 2^shift lies near a rounding boundary.
    const __m128i offBoundary = _mm_and_si128(_mm_add_epi32(sum, _mm_set1_epi32(kGuard)), fraction);
    if (_mm_movemask_epi8(_mm_cmplt_epi32(offBoundary, _mm_set1_epi32(2 * kGuard))) != 0) {
        for (int r = 0; r < 3; ++r) entry[r] = exactEntry(levels, r, pixel);
        return;
    }
    __m128i value = _mm_sra_epi32(sum, shift);
    value = _mm_packus_epi16(_mm_packs_epi32(value, value), value);
    const std::uint32_t bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(value));
    entry[0] = static_cast<std::uint8_t>(bytes);
    entry[1] = static_cast<std::uint8_t>(bytes >> 8);
    entry[2] = static_cast<std::uint8_t>(bytes >> 16);
}

inline void finishPixel(std::uint8_t* pixel, const std::uint8_t* entry, const std::uint8_t* tone,
                        std::uint32_t* histogram)
{
    if (histogram != nullptr) {
        ++histogram[entry[0]];
        ++histogram[entry[1]];
        ++histogram[entry[2]];
    }
    pixel[0] = tone[entry[0]];
    pixel[1] = tone[entry[1]];
    pixel[2] = tone[entry[2]];
}

// Largest fraction for which no sum of three terms leaves 31 bits; 0 when none will do.
int fixedShiftFor(const qimg::ColourLevelTerms& terms)
{
    double largest = 0;
    for (const auto& output : terms) {
        double sum = 0;
        for (const auto& input : output) {
            double top = 0;
            for (double term : input) top = std::max(top, std::fabs(term));
            sum += top;
        }
        if (!std::isfinite(sum)) return 0;
        largest = std::max(largest, sum);
    }
    for (int shift = kMaxShift; shift >= kMinShift; --shift)
        if ((largest + 2) * std::ldexp(1.0, shift) < std::ldexp(1.0, 30)) return shift;
    return 0;
}

// The level above black from which the terms of input c no longer change (255 - black when
// they change up to the top, or never).
int ceilingOf(const qimg::ColourLevelTerms& terms, int c, int black)
{
    int top = 255;
    const auto same = [&](int v) {
        return terms[0][c][v] == terms[0][c][v - 1] && terms[1][c][v] == terms[1][c][v - 1] &&
               terms[2][c][v] == terms[2][c][v - 1];
    };
    while (top > black && same(top)) --top;
    return top > black ? top - black : 255 - black;
}

// The matrix over (v - black)+ where every term lies near coefficient x min((v - black)+,
// ceiling); the black level is the one the caller gave the table.
LinearColourMap linearMapOf(const qimg::ColourLevelTerms& terms, int black, int shift)
{
    LinearColourMap map;
    map.black = static_cast<std::uint8_t>(black);
    for (int c = 0; c < 3; ++c) map.ceiling[c] = static_cast<std::uint8_t>(ceilingOf(terms, c, black));
    const double scale = std::ldexp(1.0, shift);
    for (int r = 0; r < 3; ++r) {
        double error = 0;
        for (int c = 0; c < 3; ++c) {
            const int ceiling = map.ceiling[c];
            const double coefficient = std::round(terms[r][c][black + ceiling] * scale / ceiling);
            double largest = 0;
            for (int v = 0; v < 256; ++v)
                largest = std::max(largest, std::fabs(coefficient * std::clamp(v - black, 0, ceiling) -
                                                      terms[r][c][v] * scale));
            map.coefficient[r][c] = static_cast<std::int32_t>(coefficient);
            error += largest;
        }
        // Far from linear, the sums would fall near a boundary too often to gain anything.
        if (!(error < std::ldexp(1.0, shift - 6))) return {};
        map.guard[r] = static_cast<std::int32_t>(std::ceil(error)) + kGuard;
    }
    map.usable = true;
    return map;
}

// The 256 pixels (b0, b1, b2) of b0 = 0..255, written 16 bytes at a time: the b0 bytes of
// `ramp` with the b1 and b2 bytes put in.
void fillRow(const __m128i* ramp, int b1, int b2, std::uint8_t* row)
{
    alignas(16) std::uint8_t pattern[48] = {};
    for (int i = 0; i < 16; ++i) {
        pattern[3 * i + 1] = static_cast<std::uint8_t>(b1);
        pattern[3 * i + 2] = static_cast<std::uint8_t>(b2);
    }
    const __m128i* others = reinterpret_cast<const __m128i*>(pattern);
    for (int i = 0; i < 48; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row) + i, _mm_or_si128(ramp[i], others[i % 3]));
}

// Every entry of the table from the levels, in bands of slabs of one b2 level side by side.
bool levelsGiveTheTable(const ColourLevels& levels, const std::uint8_t* table)
{
    alignas(16) std::uint8_t ramp[256 * 3] = {};
    for (int b0 = 0; b0 < 256; ++b0) ramp[3 * b0] = static_cast<std::uint8_t>(b0);
    std::atomic<bool> same{true};
    platform::runBands(256, {}, [&](int first, int end) {
        constexpr std::size_t kSlabBytes = std::size_t{3} << 16;
        std::vector<std::uint8_t> slab(kSlabBytes);
        for (int b2 = first; b2 < end && same; ++b2) {
            for (int b1 = 0; b1 < 256; ++b1)
                fillRow(reinterpret_cast<const __m128i*>(ramp), b1, b2, slab.data() + std::size_t{768} * b1);
            colourRow(slab.data(), 1u << 16, levels, identityTone());
            if (std::memcmp(slab.data(), table + kSlabBytes * b2, kSlabBytes) != 0) same = false;
        }
    });
    return same;
}

}  // namespace

std::shared_ptr<const ColourLevels> colourLevelsFor(const std::uint8_t* table, std::int32_t blackLevel,
                                                    const double* matrix, double wb1, double wb2, double saturation)
{
    if (table == nullptr || matrix == nullptr || blackLevel < 0 || blackLevel > 254) return nullptr;
    auto levels = std::make_shared<ColourLevels>();
    levels->exact = qimg::colourLevelTerms(blackLevel, matrix, wb1, wb2, saturation);
    levels->shift = fixedShiftFor(levels->exact);
    if (levels->shift == 0) return nullptr;
    const double scale = std::ldexp(1.0, levels->shift);
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            for (int r = 0; r < 3; ++r)
                levels->fixed[c][v][r] = static_cast<std::int32_t>(std::llround(levels->exact[r][c][v] * scale));
    levels->linear = linearMapOf(levels->exact, blackLevel, levels->shift);
    if (!levelsGiveTheTable(*levels, table)) return nullptr;
    return levels;
}

std::uint8_t exactEntry(const ColourLevels& levels, int r, const std::uint8_t* pixel)
{
    const auto& terms = levels.exact[r];
    const double v = terms[0][pixel[0]] + terms[1][pixel[1]] + terms[2][pixel[2]];
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

void colourRow(std::uint8_t* row, std::uint32_t width, const ColourLevels& levels, const std::uint8_t* tone,
               std::uint32_t* histogram)
{
    if (!colourRowWithVectors(row, width, levels, tone, histogram))
        colourRowWithoutVectors(row, width, levels, tone, histogram);
}

void colourRowWithoutVectors(std::uint8_t* row, std::uint32_t width, const ColourLevels& levels,
                             const std::uint8_t* tone, std::uint32_t* histogram)
{
    const __m128i half = _mm_set1_epi32(1 << (levels.shift - 1));
    const __m128i fraction = _mm_set1_epi32((1 << levels.shift) - 1);
    const __m128i shift = _mm_cvtsi32_si128(levels.shift);
    std::uint8_t entry[3];
    for (std::uint32_t x = 0; x < width; ++x, row += 3) {
        entryOf(levels, row, half, fraction, shift, entry);
        finishPixel(row, entry, tone, histogram);
    }
}

void colourRow(std::uint8_t* row, std::uint32_t width, const std::uint8_t* table, const std::uint8_t* tone,
               std::uint32_t* histogram)
{
    // The entries of pixels a little ahead are fetched while this one is looked up.
    constexpr std::uint32_t kAhead = 8;
    const auto entryOf = [table](const std::uint8_t* pixel) {
        return table + (std::size_t{pixel[2]} << 16 | std::size_t{pixel[1]} << 8 | pixel[0]) * 3;
    };
    for (std::uint32_t x = 0; x < width; ++x, row += 3) {
        if (x + kAhead < width) _mm_prefetch(reinterpret_cast<const char*>(entryOf(row + 3 * kAhead)), _MM_HINT_T0);
        finishPixel(row, entryOf(row), tone, histogram);
    }
}

const std::uint8_t* identityTone()
{
    static const std::array<std::uint8_t, 256> identity = [] {
        std::array<std::uint8_t, 256> values{};
        for (int i = 0; i < 256; ++i) values[i] = static_cast<std::uint8_t>(i);
        return values;
    }();
    return identity.data();
}

void adviseHugePages(std::uint8_t* bytes, std::size_t size)
{
    constexpr std::uintptr_t kHugePage = 2u << 20;
    const auto start = (reinterpret_cast<std::uintptr_t>(bytes) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(kHugePage - 1);
    // Only advice: without huge pages the table works as well, more slowly.
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace qcam
