#pragma once

// Media types of the capture layer: subtypes named by GUID, as capture devices announce
// them, and the format of one video stream.

#include <cstdint>
#include <string>

#include <platform/Export.h>

namespace platform::capture {

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];

    constexpr bool operator==(const Guid& other) const
    {
        for (int i = 0; i < 8; ++i) {
            if (data4[i] != other.data4[i])
                return false;
        }
        return data1 == other.data1 && data2 == other.data2 && data3 == other.data3;
    }
    constexpr bool operator!=(const Guid& other) const { return !(*this == other); }
};

// The four characters read as a little-endian number.
constexpr std::uint32_t fourcc(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// A FOURCC subtype: the code as the first field, then 0000-0010-8000-00AA00389B71.
constexpr Guid fourccSubtype(std::uint32_t code)
{
    return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The uncompressed RGB subtypes. RGB24 samples are bottom-up rows of blue, green, red
// bytes, each row padded to a multiple of 4 bytes (a DIB).
inline constexpr Guid kSubtypeRgb24{0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr Guid kSubtypeRgb32{0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr Guid kSubtypeRgb555{0xE436EB7C, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr Guid kSubtypeRgb565{0xE436EB7B, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Packed 4:2:2 (Y0 U Y1 V) and motion JPEG, the formats USB video cameras send.
inline constexpr Guid kSubtypeYuy2 = fourccSubtype(fourcc('Y', 'U', 'Y', '2'));
inline constexpr Guid kSubtypeMjpg = fourccSubtype(fourcc('M', 'J', 'P', 'G'));

// "{E436EB7D-524F-11CE-9F53-0020AF0BA770}".
PLATFORM_EXPORT std::string guidText(const Guid& guid);

// Bytes of one row of 24-bit pixels padded to a multiple of 4.
constexpr int dibStride(int width) { return (width * 3 + 3) & ~3; }

struct MediaFormat {
    Guid subtype{};
    int width = 0;
    int height = 0;  // positive: rows bottom-up
    std::uint32_t sampleSize = 0;  // bytes of one sample
    double framesPerSecond = 0.0;

    // Same subtype and size; the sample size and rate are the device's to fill in.
    bool sameKind(const MediaFormat& other) const
    {
        return subtype == other.subtype && width == other.width && height == other.height;
    }
};

}  // namespace platform::capture
