/*
 * Turns 8-bit sensor frames into output images: it builds and applies 256-entry level tables,
 * spreads grey to three bytes, interpolates Bayer frames to blue, green, red, and mirrors
 * single-byte frames. Rows are packed without padding, and the caller owns all buffers and must
 * size them. greyToThree and demosaic write the rows bottom up. applyTable and demosaic test the
 * processor once and then take a vector or a plain path; the vector loops handle whole blocks and
 * leave the rest to the plain code, with the same results.
 */
#include "ImageProcessing.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace yrgige {

// Contrast stretches levels around 127, then brightness scales the result from 0. With contrast
// 0.5 and brightness 0.1, level 200 becomes 73 * 1.5 + 127 = 236, then 260, which is clamped to
// 255; without the clamp the cast would wrap it to 4. Both factors at 0 give the identity table.
void buildContrastTable(float brightness, float contrast, uint8_t table[256])
{
    for (int i = 0; i < 256; ++i) {
        const int v = static_cast<int>(static_cast<float>(i - 127) * (contrast + 1.0F) + 127.0F);
        const int out = static_cast<int>(static_cast<float>(v) * (brightness + 1.0F) + 0.5F);
        table[i] = static_cast<uint8_t>(std::clamp(out, 0, 255));
    }
}

bool isIdentityTable(const uint8_t table[256])
{
    for (int i = 0; i < 256; ++i)
        if (table[i] != i)
            return false;
    return true;
}

// An exponent below 1 lifts the dark levels most: 0 becomes 10, while 255 stays 255. Working from
// the middle of each level keeps the results within a byte, so no clamp is needed.
void buildGammaTable(uint8_t table[256])
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(std::pow((i + 0.5) / 256.0, 0.51124746) * 256.0 - 0.5);
}

namespace {

void applyTablePlain(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t table[256])
{
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint8_t a = table[src[i]], b = table[src[i + 1]], c = table[src[i + 2]], d = table[src[i + 3]];
        dst[i] = a;
        dst[i + 1] = b;
        dst[i + 2] = c;
        dst[i + 3] = d;
    }
    for (; i < n; ++i)
        dst[i] = table[src[i]];
}

// 64 look-ups at once: two permutes over the table's halves, chosen by each byte's top bit.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void applyTableVbmi(const uint8_t* src, uint8_t* dst,
                                                                             size_t n, const uint8_t table[256])
{
    // Each permute looks at the low 7 bits of an index and picks from 128 table bytes. Index 200
    // has low bits 72, which is byte 8 of t3, or table[200]; its top bit then selects the high
    // result.
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(src + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        _mm512_storeu_si512(dst + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
    applyTablePlain(src + i, dst + i, n - i, table);
}

}  // namespace

void applyTable(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t table[256])
{
    static const bool vbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    if (vbmi)
        applyTableVbmi(src, dst, n, table);
    else
        applyTablePlain(src, dst, n, table);
}

void greyToThree(const uint8_t* src, uint8_t* dst, int width, int height)
{
    for (int k = 0; k < height; ++k) {
        const uint8_t* in = src + size_t(height - 1 - k) * width;
        uint8_t* out = dst + size_t(k) * width * 3;
        for (int x = 0; x < width; ++x) {
            out[3 * x] = in[x];
            out[3 * x + 1] = in[x];
            out[3 * x + 2] = in[x];
        }
    }
}

namespace {

// One output row from the input rows around its centre row. Pixel j (centre column j + 1)
// is a colour site when (j + 1) % 2 == colourColumn, else a green site; pixels are written
// from `first` on.
void demosaicRowPlain(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int first, int count, uint8_t* out,
                      bool redRow, int colourColumn)
{
    for (int j = first; j < count; ++j) {
        const unsigned left = mid[j], right = mid[j + 2], above = up[j + 1], below = down[j + 1];
        uint8_t green, own, other;
        // At a colour site green comes from the four direct neighbours and the missing colour from
        // the four diagonals. At a green site the row's own colour lies left and right, the other
        // one above and below. Sums reach 1020, so they need more than a byte.
        if (((j + 1) & 1) == colourColumn) {
            green = uint8_t((left + right + above + below) >> 2);
            own = mid[j + 1];
            other = uint8_t((unsigned(up[j]) + up[j + 2] + down[j] + down[j + 2]) >> 2);
        } else {
            green = mid[j + 1];
            own = uint8_t((left + right) >> 1);
            other = uint8_t((above + below) >> 1);
        }
        out[3 * j] = redRow ? other : own;
        out[3 * j + 1] = green;
        out[3 * j + 2] = redRow ? own : other;
    }
}

__attribute__((target("avx2"))) inline __m256i widen(const uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) inline __m128i narrow(__m256i v)
{
    // Packing the two halves as 128-bit values keeps the pixels in order; the 256-bit pack would
    // work within each half and mix them.
    return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// The same 16 pixels at a time: sums in 16-bit lanes, sites chosen by an alternating lane
// mask, then the three colour planes interleaved into blue, green, red bytes.
__attribute__((target("avx2"))) void demosaicRowAvx2(const uint8_t* up, const uint8_t* mid, const uint8_t* down,
                                                     int count, uint8_t* out, bool redRow, int colourColumn)
{
    // Lane l holds pixel j + l with j even: a colour site when (l + 1) % 2 == colourColumn.
    const __m256i colourLanes = colourColumn == 1 ? _mm256_set1_epi32(0x0000FFFF) : _mm256_set1_epi32(int(0xFFFF0000));
    // Byte k of the 48 output bytes takes byte k / 3 of plane k % 3 (blue, green, red).
    alignas(16) static const auto shuffles = [] {
        // An index of 0x80 makes the shuffle write 0, so the three planes can be merged with OR.
        // Output byte 17 is byte 1 of block 1 and takes red (17 % 3 = 2) of pixel 5.
        std::array<std::array<std::array<uint8_t, 16>, 3>, 3> masks{};  // [output block][plane][byte]
        for (int k = 0; k < 48; ++k)
            for (int plane = 0; plane < 3; ++plane)
                masks[size_t(k / 16)][size_t(plane)][size_t(k % 16)] = k % 3 == plane ? uint8_t(k / 3) : uint8_t(0x80);
        return masks;
    }();
    int j = 0;
    // Steps of 16 keep j even, which colourLanes relies on. The furthest byte read is j + 17, at
    // most count + 1, the last column of the row.
    for (; j + 16 <= count; j += 16) {
        const __m256i l = widen(mid + j), c = widen(mid + j + 1), r = widen(mid + j + 2);
        const __m256i u = widen(up + j + 1), d = widen(down + j + 1);
        const __m256i corners = _mm256_add_epi16(_mm256_add_epi16(widen(up + j), widen(up + j + 2)),
                                                 _mm256_add_epi16(widen(down + j), widen(down + j + 2)));
        const __m256i across = _mm256_add_epi16(l, r);
        const __m256i along = _mm256_add_epi16(u, d);
        const __m256i green = _mm256_blendv_epi8(c, _mm256_srli_epi16(_mm256_add_epi16(across, along), 2), colourLanes);
        const __m256i own = _mm256_blendv_epi8(_mm256_srli_epi16(across, 1), c, colourLanes);
        const __m256i other = _mm256_blendv_epi8(_mm256_srli_epi16(along, 1), _mm256_srli_epi16(corners, 2), colourLanes);
        const __m128i planes[3] = {narrow(redRow ? other : own), narrow(green), narrow(redRow ? own : other)};
        for (int block = 0; block < 3; ++block) {
            __m128i bytes = _mm_setzero_si128();
            for (int plane = 0; plane < 3; ++plane)
                bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(planes[plane], _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                                                                shuffles[size_t(block)][size_t(plane)].data()))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * j + 16 * block), bytes);
        }
    }
    demosaicRowPlain(up, mid, down, j, count, out, redRow, colourColumn);
}

// Where the phase puts red and blue: the row parity of the red rows and the column parity
// of the colour sites in red and in blue rows.
struct PhaseLayout {
    int redRowParity;
    int redColumn;
    int blueColumn;
};

PhaseLayout layoutOf(BayerPhase phase)
{
    switch (phase) {
    case BayerPhase::RGGB: return {0, 0, 1};
    case BayerPhase::GRBG: return {0, 1, 0};
    case BayerPhase::GBRG: return {1, 0, 1};
    case BayerPhase::BGGR: return {1, 1, 0};
    }
    return {0, 0, 1};
}

}  // namespace

// Needs a width and height of at least 3. Output row k comes from centre row height - 2 - k: with
// height 6, rows 0 to 3 use source rows 4 to 1. The border has no full neighbourhood, so the last
// two columns and rows repeat the ones before them.
void demosaic(const uint8_t* src, uint8_t* dst, int width, int height, BayerPhase phase)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const PhaseLayout layout = layoutOf(phase);
    const int count = width - 2;
    const size_t rowBytes = size_t(width) * 3;
    for (int k = 0; k <= height - 3; ++k) {
        const int r = height - 2 - k;
        const uint8_t* mid = src + size_t(r) * width;
        const bool redRow = (r & 1) == layout.redRowParity;
        const int colourColumn = redRow ? layout.redColumn : layout.blueColumn;
        uint8_t* out = dst + size_t(k) * rowBytes;
        if (avx2)
            demosaicRowAvx2(mid - width, mid, mid + width, count, out, redRow, colourColumn);
        else
            demosaicRowPlain(mid - width, mid, mid + width, 0, count, out, redRow, colourColumn);
        std::memcpy(out + 3 * count, out + 3 * (count - 1), 3);
        std::memcpy(out + 3 * (count + 1), out + 3 * (count - 1), 3);
    }
    for (int k = height - 2; k < height; ++k)
        std::memcpy(dst + size_t(k) * rowBytes, dst + size_t(height - 3) * rowBytes, rowBytes);
}

void softwareMirror(const uint8_t* src, uint8_t* dst, int width, int height, int mode)
{
    const size_t w = size_t(width);
    for (int k = 0; k < height; ++k) {
        const bool turned = mode != 0 && mode != 2;
        const int sourceRow = turned ? height - 1 - k : k;
        const uint8_t* in = src + size_t(sourceRow) * w;
        uint8_t* out = dst + size_t(k) * w;
        if (mode == 0 || (mode != 2 && mode != 3)) {
            std::memcpy(out, in, w);
            continue;
        }
        // Column i takes source column w - i, which has the same parity when the width is even, so
        // Bayer columns keep their colour. Column 0 takes the first byte of the next source row;
        // the last source row has none and uses its own.
        for (size_t i = 1; i < w; ++i)
            out[i] = in[w - i];
        out[0] = sourceRow + 1 < height ? in[w] : in[0];
    }
}

}  // namespace yrgige
