#pragma once

#include <cstddef>

// The image library's rows are padded to 4 bytes.
inline std::size_t strideOf(int width, int bits)
{
    return (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
}
