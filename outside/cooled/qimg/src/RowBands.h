#pragma once

// Frames of some megabytes are worked on in bands of rows on OpenCV's thread pool.

#include <cstddef>

#include <opencv2/core.hpp>

namespace qimg {

// Smaller frames are not worth handing to other threads.
constexpr std::size_t kBandBytes = 1u << 20;

// body(first row, end row) over bands that together cover rows 0..rows - 1, each row once.
template <typename Body>
void forRowBands(int rows, std::size_t bytesPerRow, Body body)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer cannot see the pool's hand-overs; its builds take the rows in turn.
    const bool inBands = false;
#else
    const bool inBands = bytesPerRow * static_cast<std::size_t>(rows) >= 2 * kBandBytes;
#endif
    if (!inBands) {
        body(0, rows);
        return;
    }
    const double bands = static_cast<double>(bytesPerRow) * rows / kBandBytes;
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& band) { body(band.start, band.end); }, bands);
}

}  // namespace qimg
