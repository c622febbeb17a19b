// The colour table and the colour transform: black level, white balance, colour matrix
// and saturation folded into one 3 x 3 map per input level.

#include <algorithm>
#include <array>
#include <cmath>

#include <thread>
#include <vector>

#include <qImg/qImg.h>

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Luminance weights of the saturation step.
constexpr double kLuma[3] = {0.299, 0.587, 0.114};

// saturation x (matrix x white balance), as one matrix.
Matrix colourMap(const double* matrix, double wb1, double wb2, double saturation)
{
    const double balance[3] = {wb1 > 0 ? wb1 : 1.0, 1.0, wb2 > 0 ? wb2 : 1.0};
    Matrix balanced{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) balanced[r][c] = matrix[3 * r + c] * balance[c];
    Matrix result{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) {
                const double s = saturation * (r == k ? 1.0 : 0.0) + (1 - saturation) * kLuma[k];
                sum += s * balanced[k][c];
            }
            result[r][c] = sum;
        }
    return result;
}

}  // namespace

int32_t qImgFunc_9D0F8015(int32_t blackLevel, const double* matrix, double wb1, double wb2, double saturation,
                          uint8_t* table)
{
    if (matrix == nullptr || table == nullptr || blackLevel < 0 || blackLevel > 254) return -1;
    const Matrix map = colourMap(matrix, wb1, wb2, saturation);
    std::array<double, 256> level{};
    for (int v = 0; v < 256; ++v) level[v] = std::max(0, v - blackLevel) * 255.0 / (255 - blackLevel);
    // The table is 48 MiB: its slabs of one blue level are built on every core.
    const auto buildSlabs = [&](int first, int last) {
        for (int b2 = first; b2 < last; ++b2)
            for (int b1 = 0; b1 < 256; ++b1) {
                uint8_t* entry = table + (std::size_t(b2) << 16 | std::size_t(b1) << 8) * 3;
                for (int b0 = 0; b0 < 256; ++b0, entry += 3) {
                    const double in[3] = {level[b0], level[b1], level[b2]};
                    for (int r = 0; r < 3; ++r) {
                        const double v = map[r][0] * in[0] + map[r][1] * in[1] + map[r][2] * in[2];
                        entry[r] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
                    }
                }
            }
    };
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    std::vector<std::thread> builders;
    for (int i = 0; i < threads; ++i) builders.emplace_back(buildSlabs, i * 256 / threads, (i + 1) * 256 / threads);
    for (std::thread& builder : builders) builder.join();
    return 0;
}

int32_t qImgFunc_C80D5D79(int32_t blackLevel, const double* matrix, double wb1, double wb2, double saturation,
                          int32_t** transform)
{
    if (matrix == nullptr || transform == nullptr || blackLevel < 0 || blackLevel > 254) return -1;
    for (int i = 0; i < 9; ++i)
        if (transform[i] == nullptr) return -1;
    const Matrix map = colourMap(matrix, wb1, wb2, saturation);
    const double scale = 65535.0 / (65535 - blackLevel * 256);
    // out0 = T8[s0] + T7[s1] + T6[s2]; out1 = T5 .. T3; out2 = T2 .. T0.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            int32_t* terms = transform[8 - 3 * r - c];
            const double factor = map[r][c] * scale;
            for (int s = 0; s < 65536; ++s) terms[s] = static_cast<int32_t>(std::lround(factor * s));
        }
    return 0;
}
