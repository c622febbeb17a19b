#pragma once

// Frames of some megabytes are worked on in bands of rows side by side.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include <platform/Bands.h>

namespace qimg {

// Smaller frames are not worth handing to other threads.
constexpr std::size_t kBandBytes = 1u << 20;

// body(first row, end row) over bands of about kBandBytes that together cover rows
// 0..rows - 1, each row once.
inline void forRowBands(int rows, std::size_t bytesPerRow, const std::function<void(int first, int end)>& body)
{
    const std::size_t bytes = bytesPerRow * static_cast<std::size_t>(std::max(rows, 0));
    if (bytes < 2 * kBandBytes) {
        body(0, rows);
        return;
    }
    const int bands = std::min(rows, static_cast<int>(std::lround(static_cast<double>(bytes) / kBandBytes)));
    platform::runBands(bands, {}, [&](int first, int end) {
        body(static_cast<int>(static_cast<long long>(rows) * first / bands),
             static_cast<int>(static_cast<long long>(rows) * end / bands));
    });
}

}  // namespace qimg
