#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

namespace qimg {

// Rows padded to 4 bytes, as every frame of the library lies in memory.
inline std::size_t strideOf(int width, int bitsPerPixel)
{
    return (static_cast<std::size_t>(width) * bitsPerPixel / 8 + 3) / 4 * 4;
}

inline int matTypeOf(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8: return CV_8UC1;
    case 16: return CV_16UC1;
    case 24: return CV_8UC3;
    case 48: return CV_16UC3;
    default: return -1;
    }
}

inline bool validFrame(const void* buffer, int w, int h, int bitsPerPixel)
{
    return buffer != nullptr && w > 0 && h > 0 && matTypeOf(bitsPerPixel) >= 0;
}

// A cv::Mat over the caller's frame, no copy.
inline cv::Mat viewOf(const std::uint8_t* buffer, int w, int h, int bitsPerPixel)
{
    return cv::Mat(h, w, matTypeOf(bitsPerPixel), const_cast<std::uint8_t*>(buffer), strideOf(w, bitsPerPixel));
}

}  // namespace qimg
