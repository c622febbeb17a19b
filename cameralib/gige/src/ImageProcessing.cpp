#include "ImageProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace yrgige {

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

void buildGammaTable(uint8_t table[256])
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(std::pow((i + 0.5) / 256.0, 0.51124746) * 256.0 - 0.5);
}

void applyTable(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t table[256])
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

// The means around each centre column c = 1 .. w - 2 of one row, into planes indexed by
// c - 1: the row neighbours, the column neighbours, both, and the four diagonals.
__attribute__((target_clones("avx2", "default"))) void rowMeans(const uint8_t* up, const uint8_t* mid,
                                                                  const uint8_t* down, int count, uint8_t* across,
                                                                  uint8_t* along, uint8_t* cross, uint8_t* diagonal)
{
    for (int j = 0; j < count; ++j) {
        const unsigned left = mid[j], right = mid[j + 2], above = up[j + 1], below = down[j + 1];
        across[j] = static_cast<uint8_t>((left + right) >> 1);
        along[j] = static_cast<uint8_t>((above + below) >> 1);
        cross[j] = static_cast<uint8_t>((left + right + above + below) >> 2);
        diagonal[j] = static_cast<uint8_t>((unsigned(up[j]) + up[j + 2] + down[j] + down[j + 2]) >> 2);
    }
}

// Interleaves one output row. Pixel j (centre column j + 1) is a colour site when
// (j + 1) % 2 == colourColumn, else a green site.
void interleaveRow(uint8_t* out, int count, const uint8_t* centre, const uint8_t* across, const uint8_t* along,
                   const uint8_t* cross, const uint8_t* diagonal, bool redRow, int colourColumn)
{
    for (int j = 0; j < count; ++j) {
        uint8_t blue, green, red;
        if (((j + 1) & 1) == colourColumn) {
            green = cross[j];
            red = redRow ? centre[j] : diagonal[j];
            blue = redRow ? diagonal[j] : centre[j];
        } else {
            green = centre[j];
            red = redRow ? across[j] : along[j];
            blue = redRow ? along[j] : across[j];
        }
        out[3 * j] = blue;
        out[3 * j + 1] = green;
        out[3 * j + 2] = red;
    }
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

void demosaic(const uint8_t* src, uint8_t* dst, int width, int height, BayerPhase phase)
{
    const PhaseLayout layout = layoutOf(phase);
    const int count = width - 2;
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t> planes(size_t(count) * 4);
    uint8_t* across = planes.data();
    uint8_t* along = across + count;
    uint8_t* cross = along + count;
    uint8_t* diagonal = cross + count;
    for (int k = 0; k <= height - 3; ++k) {
        const int r = height - 2 - k;
        const uint8_t* mid = src + size_t(r) * width;
        rowMeans(mid - width, mid, mid + width, count, across, along, cross, diagonal);
        const bool redRow = (r & 1) == layout.redRowParity;
        uint8_t* out = dst + size_t(k) * rowBytes;
        interleaveRow(out, count, mid + 1, across, along, cross, diagonal, redRow,
                      redRow ? layout.redColumn : layout.blueColumn);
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
        for (size_t i = 1; i < w; ++i)
            out[i] = in[w - i];
        out[0] = sourceRow + 1 < height ? in[w] : in[0];
    }
}

}  // namespace yrgige
