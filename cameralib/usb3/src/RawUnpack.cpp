#include "RawUnpack.h"

#include <cstring>

namespace vantri {

namespace {

// One output pixel as stored: the upper byte first, then the low bits at the top.
inline uint16_t pixel(uint8_t upper, unsigned lowBitsAtTop)
{
    return static_cast<uint16_t>(upper | (lowBitsAtTop << 8));
}

void unpack10Four(const uint8_t* in, size_t groups, uint8_t* out)
{
    for (size_t group = 0; group < groups; ++group, in += 5, out += 8) {
        const unsigned low = in[4];
        const uint64_t pixels = uint64_t{pixel(in[0], (low << 6) & 0xC0)} |
                                uint64_t{pixel(in[1], (low << 4) & 0xC0)} << 16 |
                                uint64_t{pixel(in[2], (low << 2) & 0xC0)} << 32 |
                                uint64_t{pixel(in[3], low & 0xC0)} << 48;
        std::memcpy(out, &pixels, 8);
    }
}

void unpack10Two(const uint8_t* in, size_t groups, uint8_t* out)
{
    for (size_t group = 0; group < groups; ++group, in += 3, out += 4) {
        const unsigned low = in[1];
        const uint32_t pixels = uint32_t{pixel(in[0], (low << 6) & 0xC0)} | uint32_t{pixel(in[2], (low << 2) & 0xC0)} << 16;
        std::memcpy(out, &pixels, 4);
    }
}

void unpack12(const uint8_t* in, size_t groups, uint8_t* out, bool lowNibblesLast)
{
    for (size_t group = 0; group < groups; ++group, in += 3, out += 4) {
        const unsigned low = lowNibblesLast ? in[2] : in[1];
        const uint8_t second = lowNibblesLast ? in[1] : in[2];
        const uint32_t pixels = uint32_t{pixel(in[0], (low << 4) & 0xF0)} | uint32_t{pixel(second, low & 0xF0)} << 16;
        std::memcpy(out, &pixels, 4);
    }
}

}  // namespace

RawLayout rawLayoutOf(int format)
{
    if (format == 5 || (format >= 15 && format <= 18))
        return RawLayout::Packed10Four;
    if (format == 6 || (format >= 23 && format <= 25) || format == 27)
        return RawLayout::Packed10Two;
    if (format == 7 || (format >= 19 && format <= 22))
        return RawLayout::Packed12LowLast;
    if (format == 8 || (format >= 28 && format <= 31))
        return RawLayout::Packed12LowMiddle;
    if ((format >= 0 && format <= 4) || (format >= 11 && format <= 14) || format == 26)
        return RawLayout::Copy8;
    if (format == 9 || format == 10 || (format >= 32 && format <= 35))
        return RawLayout::Copy16;
    if (format >= 70 && format <= 73)
        return RawLayout::CopyFrame;
    return RawLayout::Unknown;
}

bool isPackedLayout(RawLayout layout)
{
    return layout == RawLayout::Packed10Four || layout == RawLayout::Packed10Two ||
           layout == RawLayout::Packed12LowLast || layout == RawLayout::Packed12LowMiddle;
}

std::optional<size_t> unpackRaw(int format, int width, int height, const uint8_t* input, size_t frameBytes,
                                uint8_t* output)
{
    const size_t pixels = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    switch (rawLayoutOf(format)) {
    case RawLayout::Packed10Four:
        unpack10Four(input, pixels / 4, output);
        return pixels / 4 * 8;
    case RawLayout::Packed10Two:
        unpack10Two(input, pixels / 2, output);
        return pixels / 2 * 4;
    case RawLayout::Packed12LowLast:
        unpack12(input, pixels / 2, output, true);
        return pixels / 2 * 4;
    case RawLayout::Packed12LowMiddle:
        unpack12(input, pixels / 2, output, false);
        return pixels / 2 * 4;
    case RawLayout::Copy8:
        std::memcpy(output, input, pixels);
        return pixels;
    case RawLayout::Copy16:
        std::memcpy(output, input, pixels * 2);
        return pixels * 2;
    case RawLayout::CopyFrame:
        std::memcpy(output, input, frameBytes);
        return frameBytes;
    case RawLayout::Unknown:
        break;
    }
    return std::nullopt;
}

}  // namespace vantri
