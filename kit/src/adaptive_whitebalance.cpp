/*
 * Derives red, green and blue gains from the brightest near-white pixels of an image. The image is
 * cut into blocks, and each block's own chroma statistics decide which of its pixels enter a
 * shared luminance map, where 0 means unmarked. A histogram of the finished map then gives one
 * threshold for the whole image, so every block must be marked first. The original samples above
 * that threshold are averaged into the gains; when none lies above it, the grey-world method takes
 * over.
 */
#include "whitebalance_p.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zel {
namespace {

// A target rather than the exact size: the division remainder is spread over the blocks, so a
// width of 250 gives two blocks of 125.
constexpr int kBlockSide = 100;

struct YCbCr {
    std::uint8_t y, cb, cr;
};

// Full-range BT.601 with 20 fractional bits; each result is kept modulo 256.
YCbCr toFixedPointYCbCr(int r, int g, int b)
{
    constexpr int half = 1 << 19;
    const int y = (313524 * r + 615514 * g + 119538 * b + half) >> 20;
    // Pure blue (0, 0, 255) comes to 128 + 128 = 256 here, which the cast below stores as 0. Greys
    // give 128 for both Cb and Cr.
    const int cb = ((-176932 * r - 347354 * g + 524288 * b + half) >> 20) + 128;
    const int cr = ((524288 * r - 439025 * g - 85261 * b + half) >> 20) + 128;
    return {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(cb), static_cast<std::uint8_t>(cr)};
}

struct Block {
    int left, top, width, height;
};

// Marks the block's near-white pixels in the luminance map with their Y.
void markNearWhite(const unsigned char* image, int stride, int channels, ChannelOffsets offsets, const Block& block,
                   int mapWidth, std::vector<YCbCr>& converted, std::vector<std::uint8_t>& map)
{
    // The buffer is shared by all blocks; clearing it keeps its capacity, so later blocks need no
    // new allocation.
    converted.clear();
    double sumCb = 0, sumCr = 0;
    for (int y = block.top; y < block.top + block.height; ++y) {
        const unsigned char* pixel = image + static_cast<std::size_t>(y) * stride + block.left * channels;
        for (int x = 0; x < block.width; ++x, pixel += channels) {
            const YCbCr value = toFixedPointYCbCr(pixel[offsets.red], pixel[offsets.green], pixel[offsets.blue]);
            converted.push_back(value);
            sumCb += value.cb;
            sumCr += value.cr;
        }
    }
    const double count = static_cast<double>(block.width) * block.height;
    const double meanCb = sumCb / count, meanCr = sumCr / count;
    double spreadCb = 0, spreadCr = 0;
    for (const YCbCr& value : converted) {
        spreadCb += (value.cb - meanCb) * (value.cb - meanCb);
        spreadCr += (value.cr - meanCr) * (value.cr - meanCr);
    }
    spreadCb /= count;
    spreadCr /= count;
    // Walks the converted pixels in the row order in which they were pushed, so both loops must
    // keep the same order.
    std::size_t index = 0;
    for (int y = block.top; y < block.top + block.height; ++y) {
        for (int x = block.left; x < block.left + block.width; ++x, ++index) {
            const YCbCr& value = converted[index];
            // The spreads are variances, with no square root taken. In a block of one uniform Cb
            // the spread is 0 and the strict comparison fails, so none of its pixels is marked.
            const bool nearWhite = value.cb - (meanCb + spreadCb * meanCb) < 1.5 * spreadCb &&
                                   value.cr - (1.5 * meanCr + spreadCr * meanCr) < 1.5 * spreadCr;
            if (nearWhite)
                map[static_cast<std::size_t>(y) * mapWidth + x] = value.y;
        }
    }
}

// The luminance level above which the brightest tenth of the near-white pixels lies.
int brightThreshold(const std::vector<std::uint8_t>& map)
{
    std::uint64_t histogram[256] = {};
    std::uint64_t nearWhite = 0;
    for (std::uint8_t value : map) {
        if (value != 0) {
            ++histogram[value];
            ++nearWhite;
        }
    }
    std::uint64_t accumulated = 0;
    // With 1000 marked pixels, 60 at 255 and 50 at 254, the count passes 100 at level 254, and the
    // caller averages just the 60 above it.
    for (int level = 255; level >= 0; --level) {
        accumulated += histogram[level];
        if (static_cast<double>(accumulated) > 0.1 * static_cast<double>(nearWhite))
            return level;
    }
    return 0;
}

} // namespace

// The gains stay untouched when the arguments are rejected. The rectangle left, top, right, bottom
// is used by the grey-world fallback alone.
void adaptiveWhiteBalance(const unsigned char* image, int channels, int width, int height, ePixelFormat format,
                          int left, int top, int right, int bottom, float& red, float& green, float& blue)
{
    if (!image || width <= 0 || height <= 0 || channels < 3)
        return;
    const ChannelOffsets offsets = whiteBalanceOffsets(format);
    const int stride = rgbStride(width, channels);
    // Images smaller than a block are taken as one block.
    const int blockColumns = std::max(width / kBlockSide, 1);
    const int blockRows = std::max(height / kBlockSide, 1);
    // Rounding down can leave a strip at the right and bottom outside every block: a width of 2592
    // gives 25 blocks of 103, and the last 17 columns stay 0 in the map.
    const int blockWidth = width / blockColumns;
    const int blockHeight = height / blockRows;

    std::vector<std::uint8_t> map(static_cast<std::size_t>(width) * height, 0);
    std::vector<YCbCr> converted;
    converted.reserve(static_cast<std::size_t>(blockWidth) * blockHeight);
    for (int column = 0; column < blockColumns; ++column) {
        for (int row = 0; row < blockRows; ++row) {
            const Block block{column * blockWidth, row * blockHeight, blockWidth, blockHeight};
            markNearWhite(image, stride, channels, offsets, block, width, converted, map);
        }
    }

    const int threshold = brightThreshold(map);
    std::uint64_t sumRed = 0, sumGreen = 0, sumBlue = 0, count = 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* pixel = image + static_cast<std::size_t>(y) * stride;
        const std::uint8_t* mapRow = map.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x, pixel += channels) {
            // The threshold is at least 0, so the strict comparison also keeps out unmarked
            // pixels.
            if (mapRow[x] > threshold) {
                sumRed += pixel[offsets.red];
                sumGreen += pixel[offsets.green];
                sumBlue += pixel[offsets.blue];
                ++count;
            }
        }
    }
    // Reached when nothing was marked, or when more than a tenth of the marked pixels have Y 255,
    // since no value exceeds that threshold. It also keeps the divisions below from dividing by
    // zero.
    if (count == 0) {
        greyWorldWhiteBalance(image, width, height, channels, format, left, top, right, bottom, red, green, blue);
        return;
    }
    gainsFromMeans(static_cast<unsigned int>(sumRed / count), static_cast<unsigned int>(sumGreen / count),
                   static_cast<unsigned int>(sumBlue / count), red, green, blue);
}

} // namespace zel
