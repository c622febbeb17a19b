/*
 * Builds the 4 x 4 colour matrices and turns them into the integer form that the pixel passes use.
 * Pixels are row vectors, so in a product the left matrix acts first.
 */
#include "colour_matrix_p.h"

#include <algorithm>
#include <cmath>

namespace zel {

// product must not be a or b, since entries are written while both are still being read.
void multiply(const Matrix4 a, const Matrix4 b, Matrix4 product)
{
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            float sum = a[y][0] * b[0][x];
            sum += a[y][1] * b[1][x];
            sum += a[y][2] * b[2][x];
            sum += a[y][3] * b[3][x];
            product[y][x] = sum;
        }
    }
}

bool isIdentity(const Matrix4 m)
{
    // The comparison is exact, and a NaN entry makes it false.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if (m[y][x] != (x == y ? 1.0f : 0.0f))
                return false;
    return true;
}

void buildColourTransform(const Matrix4 first, float red, float green, float blue, float saturation,
                          Matrix4 transform)
{
    const Matrix4 gains = {{red, 0, 0, 0}, {0, green, 0, 0}, {0, 0, blue, 0}, {0, 0, 0, 1}};
    const float s = saturation;
    const float rest = 1.0f - s;
    // The weights sum to 1, so each colour column does too and greys keep their level. Saturation
    // 0 makes the three columns equal, giving grey; 1 leaves colours unchanged.
    const float wR = 0.3086f, wG = 0.6094f, wB = 0.0820f;
    const Matrix4 saturate = {{wR * rest + s, wR * rest, wR * rest, 0},
                              {wG * rest, wG * rest + s, wG * rest, 0},
                              {wB * rest, wB * rest, wB * rest + s, 0},
                              {0, 0, 0, 1}};
    Matrix4 withGains;
    multiply(first, gains, withGains);
    multiply(withGains, saturate, transform);
}

FixedPointMatrix toFixedPoint(const Matrix4 m)
{
    // Entries beyond any sensible colour matrix are clamped so that the integer sums of a
    // pixel cannot overflow.
    constexpr float limit = 1 << 21;
    FixedPointMatrix fixed{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float scaled = m[i][j] * 1000.0f;
            // NaN is caught first because clamp would let it through to the integer cast.
            fixed.k[i][j] = std::isnan(scaled) ? 0 : static_cast<int>(std::clamp(scaled, -limit, limit));
        }
    }
    return fixed;
}

} // namespace zel
