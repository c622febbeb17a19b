// The colour table and the colour transform: black level, white balance, colour matrix
// and saturation folded into one 3 x 3 map per input level.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <qImg/ColourLevels.h>
#include <qImg/qImg.h>

int32_t qImgFunc_9D0F8015(int32_t blackLevel, const double* matrix, double wb1, double wb2, double saturation,
                          uint8_t* table)
{
    if (matrix == nullptr || table == nullptr || blackLevel < 0 || blackLevel > 254) return -1;
    const qimg::ColourLevelTerms terms = qimg::colourLevelTerms(blackLevel, matrix, wb1, wb2, saturation);
    // The table is 48 MiB: its slabs of one blue level are built on every core, a row of 256
    // entries at a time.
    const auto buildSlabs = [&](int first, int last) {
        uint8_t row[256 * 3];
        for (int b2 = first; b2 < last; ++b2)
            for (int b1 = 0; b1 < 256; ++b1) {
                for (int b0 = 0; b0 < 256; ++b0)
                    for (int r = 0; r < 3; ++r) {
                        const double v = terms[r][0][b0] + terms[r][1][b1] + terms[r][2][b2];
                        row[3 * b0 + r] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
                    }
                std::memcpy(table + (std::size_t(b2) << 16 | std::size_t(b1) << 8) * 3, row, sizeof row);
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
    const qimg::ColourMap map = qimg::colourMap(matrix, wb1, wb2, saturation);
    const std::array<double, 3> ceilings = qimg::inputCeilings(map);
    const int signal = 65535 - blackLevel * 256;
    const double scale = 65535.0 / signal;
    // out0 = T8[s0] + T7[s1] + T6[s2]; out1 = T5 .. T3; out2 = T2 .. T0; samples above the
    // black level, each stopping at its ceiling.
    for (int c = 0; c < 3; ++c) {
        const int top = static_cast<int>(std::lround(ceilings[c] * signal));
        for (int r = 0; r < 3; ++r) {
            int32_t* terms = transform[8 - 3 * r - c];
            const double factor = map[r][c] * scale;
            for (int s = 0; s < 65536; ++s) terms[s] = static_cast<int32_t>(std::lround(factor * std::min(s, top)));
        }
    }
    return 0;
}
