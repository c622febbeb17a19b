#pragma once

#include <cstdint>
#include <vector>

namespace tqvorere {

struct PixelPosition {
    uint16_t x = 0;
    uint16_t y = 0;
};

constexpr int kDeadPixelLimit = 100;

// Takes the `limit` brightest samples of a dark frame (above a histogram threshold found
// from level 255 down to `lowestLevel`) as dead.
std::vector<PixelPosition> detectDeadPixels(const uint8_t* raw, int width, int height, int limit, int lowestLevel);

// Replaces each listed sample with the nearest sample of the same colour on its left.
void correctDeadPixels(uint8_t* raw, int width, int height, const std::vector<PixelPosition>& table);

}  // namespace tqvorere
