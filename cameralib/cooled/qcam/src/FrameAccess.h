#pragma once

// Row access to the frames of the pipelines: rows padded to 4 bytes unless said otherwise.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <qCam/ModelTables.h>

namespace qcam {

inline std::size_t strideOf(std::uint32_t width, std::uint32_t bitsPerPixel)
{
    return static_cast<std::size_t>((std::uint64_t{width} * bitsPerPixel / 8 + 3) / 4 * 4);
}

template <typename Sample>
Sample* rowOf(std::uint8_t* frame, std::size_t stride, std::uint32_t y)
{
    return reinterpret_cast<Sample*>(frame + stride * y);
}

template <typename Sample>
const Sample* rowOf(const std::uint8_t* frame, std::size_t stride, std::uint32_t y)
{
    return reinterpret_cast<const Sample*>(frame + stride * y);
}

}  // namespace qcam
