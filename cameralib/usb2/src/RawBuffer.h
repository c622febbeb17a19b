#pragma once

#include <cstddef>

namespace tqvorere {

// Bytes of a buffer that holds one raw frame of width x height samples as the driver
// delivers it: up to two bytes a sample, and 512 bytes of slack past the end.
inline std::size_t rawBufferBytes(int width, int height)
{
    return 2 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 512;
}

}  // namespace tqvorere
