#pragma once

#include <zel/types.h>

#include <cstdint>

namespace zel {

using Matrix4 = float[4][4];

// k[i][j] = m[i][j] x 1000 truncated toward zero: output channel j of a pixel (R, G, B) is
// (k[0][j] R + k[1][j] G + k[2][j] B + k[3][j]) / 1000, truncated, clamped to 0..255.
struct FixedPointMatrix {
    int k[4][3];
};

void multiply(const Matrix4 a, const Matrix4 b, Matrix4 product);
bool isIdentity(const Matrix4 m);

// first x diag(red, green, blue, 1) x the saturation matrix, in single precision.
void buildColourTransform(const Matrix4 first, float red, float green, float blue, float saturation,
                          Matrix4 transform);

FixedPointMatrix toFixedPoint(const Matrix4 m);

// The luminance that the auto exposure reads: the weights sum to 9744, so white gives 248.
inline int pixelLuminance(int red, int green, int blue)
{
    return (2125 * red + 7154 * green + 465 * blue) / 10000;
}

inline int meanOf(std::uint64_t sum, int width, int height)
{
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return count == 0 ? 0 : static_cast<int>(sum / count);
}

} // namespace zel
