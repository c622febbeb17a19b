/*
 * Finds samples that stand out as bright in a dark raw frame and patches them from their own row.
 * Detection derives a threshold from a histogram of the inner area, then collects positions row by
 * row.
 */
#include "DeadPixels.h"

namespace tqvorere {

std::vector<PixelPosition> detectDeadPixels(const uint8_t* raw, int width, int height, int limit, int lowestLevel)
{
    std::vector<PixelPosition> found;
    if (width < 10 || height < 6)
        return found;
    uint32_t histogram[256] = {};
    for (int y = 2; y <= height - 3; ++y)
        for (int x = 4; x <= width - 5; ++x)
            ++histogram[raw[y * width + x]];
    int threshold = 255;
    uint32_t sum = 0;
    for (int level = 255; level >= lowestLevel; --level) {
        // With a limit of 100, 40 samples at 255 and 70 at 254 bring the sum to 110, so the
        // threshold is 254 and the 40 above it are taken.
        sum += histogram[level];
        if (sum >= static_cast<uint32_t>(limit)) {
            threshold = level;
            break;
        }
    }
    for (int y = 2; y <= height - 3 && static_cast<int>(found.size()) < limit; ++y)
        for (int x = 4; x <= width - 5 && static_cast<int>(found.size()) < limit; ++x)
            if (raw[y * width + x] > threshold)
                found.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
    return found;
}

void correctDeadPixels(uint8_t* raw, int width, int height, const std::vector<PixelPosition>& table)
{
    for (const PixelPosition& p : table) {
        // Two columns to the left lies the same Bayer colour. Positions in ascending x let a
        // patched sample serve the next one.
        if (p.x > 2 && p.x < width && p.y < height)
            raw[p.y * width + p.x] = raw[p.y * width + p.x - 2];
    }
}

}  // namespace tqvorere
