#pragma once

// The colour map behind the colour table of qImgFunc_9D0F8015, one term per output sample,
// input sample and input level: sample r of the entry for the pixel (b0, b1, b2) is
// clamp(lround(terms[r][0][b0] + terms[r][1][b1] + terms[r][2][b2]), 0, 255), the sums
// taken in that order in double precision. Callers may compute entries from these small
// tables instead of reading the table; qImgFunc_9D0F8015 builds its table from them.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace qimg {

using ColourMap = std::array<std::array<double, 3>, 3>;
using ColourLevelTerms = std::array<std::array<std::array<double, 256>, 3>, 3>;

// The map of the colour table and of the colour transform: saturation x (colour matrix x
// white balance), as one matrix.
inline ColourMap colourMap(const double* matrix, double wb1, double wb2, double saturation)
{
    // Luminance weights of the saturation step.
    constexpr double kLuma[3] = {0.299, 0.587, 0.114};
    const double balance[3] = {wb1 > 0 ? wb1 : 1.0, 1.0, wb2 > 0 ? wb2 : 1.0};
    ColourMap balanced{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) balanced[r][c] = matrix[3 * r + c] * balance[c];
    ColourMap map{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) {
                const double s = saturation * (r == k ? 1.0 : 0.0) + (1 - saturation) * kLuma[k];
                sum += s * balanced[k][c];
            }
            map[r][c] = sum;
        }
    return map;
}

// The shares of full scale above the black level at which the inputs of a map stop
// counting: the input that the map takes to full-scale white, each sample at most full
// scale. Clipping there clips after the gains of the map: a sensor's clipped white, full
// scale in every sample, comes out white, not in the tint of the map's rows. Full scale for
// every input when no positive input gives white.
inline std::array<double, 3> inputCeilings(const ColourMap& map)
{
    const auto determinant = [](const ColourMap& m) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double whole = determinant(map);
    std::array<double, 3> ceilings{1.0, 1.0, 1.0};
    if (!(std::abs(whole) > 1e-9)) return ceilings;
    // Cramer's rule for map x white = (1, 1, 1).
    std::array<double, 3> white{};
    for (int c = 0; c < 3; ++c) {
        ColourMap replaced = map;
        for (int r = 0; r < 3; ++r) replaced[r][c] = 1.0;
        white[c] = determinant(replaced) / whole;
        if (!(white[c] > 0)) return ceilings;
    }
    for (int c = 0; c < 3; ++c) ceilings[c] = std::min(1.0, white[c]);
    return ceilings;
}

// The terms of the table that qImgFunc_9D0F8015 builds from the same arguments, which it
// has checked (black level 0..254, a matrix of nine doubles). Each input stops at the whole
// level nearest its ceiling (inputCeilings).
inline ColourLevelTerms colourLevelTerms(std::int32_t blackLevel, const double* matrix, double wb1, double wb2,
                                         double saturation)
{
    const ColourMap map = colourMap(matrix, wb1, wb2, saturation);
    const std::array<double, 3> ceilings = inputCeilings(map);
    ColourLevelTerms terms;
    for (int c = 0; c < 3; ++c) {
        const int top = blackLevel + static_cast<int>(std::lround(ceilings[c] * (255 - blackLevel)));
        for (int v = 0; v < 256; ++v) {
            const double level = std::max(0, std::min(v, top) - blackLevel) * 255.0 / (255 - blackLevel);
            for (int r = 0; r < 3; ++r) terms[r][c][v] = map[r][c] * level;
        }
    }
    return terms;
}

}  // namespace qimg
