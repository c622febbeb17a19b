/*
 * Turns packed 10- and 12-bit raw frames into two bytes per pixel and copies the frames that need
 * no unpacking. unpackRaw picks a layout from the format code, lets the AVX2 loop take as many
 * whole pixel groups as it can and gives the rest to the scalar loop of that layout. Both loops
 * must produce the same bytes, since the point where one hands over to the other depends on the
 * frame size and the processor. Each PackedLayout table therefore has to agree with its scalar
 * function.
 */
#include "RawUnpack.h"

#include <immintrin.h>

#include <cstring>

namespace vantri {

namespace {

// The vector form of one packed layout: per 128-bit lane, eight pixels from `laneBytes`
// input bytes. Each 16-bit output word is the pixel's upper byte (from `upperBytes`) and,
// above it, the byte that holds its low bits (from `lowBytes`) times `multipliers` masked
// with `lowMask`, so that the low bits land at the top of the second byte.
struct PackedLayout {
    int laneBytes;
    // Z in the odd places keeps the second byte of each output word zero, free for the low bits.
    int8_t upperBytes[16];
    int8_t lowBytes[16];
    // A product serves as a left shift that differs per pixel: 64 shifts by six, 16 by four, 4 by
    // two. The largest, 255 x 64 = 16320, fits in 16 bits.
    int16_t multipliers[8];
    int16_t lowMask;
};

constexpr int8_t Z = -128;  // shuffle index that gives a zero byte

// Two groups of five bytes per lane. Bits 0-1 of byte 4 reach bits 6-7 when multiplied by 64, bits
// 2-3 by 16 and bits 4-5 by 4; bits 6-7 are already there.
constexpr PackedLayout kTenBitFour{10,
                                   {0, Z, 1, Z, 2, Z, 3, Z, 5, Z, 6, Z, 7, Z, 8, Z},
                                   {4, Z, 4, Z, 4, Z, 4, Z, 9, Z, 9, Z, 9, Z, 9, Z},
                                   {64, 16, 4, 1, 64, 16, 4, 1},
                                   0xC0};
constexpr PackedLayout kTenBitTwo{12,
                                  {0, Z, 2, Z, 3, Z, 5, Z, 6, Z, 8, Z, 9, Z, 11, Z},
                                  {1, Z, 1, Z, 4, Z, 4, Z, 7, Z, 7, Z, 10, Z, 10, Z},
                                  {64, 4, 64, 4, 64, 4, 64, 4},
                                  0xC0};
// Times 16 lifts the first pixel's low nibble to the top; the second pixel's nibble is already
// there.
constexpr PackedLayout kTwelveBitLowLast{12,
                                         {0, Z, 1, Z, 3, Z, 4, Z, 6, Z, 7, Z, 9, Z, 10, Z},
                                         {2, Z, 2, Z, 5, Z, 5, Z, 8, Z, 8, Z, 11, Z, 11, Z},
                                         {16, 1, 16, 1, 16, 1, 16, 1},
                                         0xF0};
constexpr PackedLayout kTwelveBitLowMiddle{12,
                                           {0, Z, 2, Z, 3, Z, 5, Z, 6, Z, 8, Z, 9, Z, 11, Z},
                                           {1, Z, 1, Z, 4, Z, 4, Z, 7, Z, 7, Z, 10, Z, 10, Z},
                                           {16, 1, 16, 1, 16, 1, 16, 1},
                                           0xF0};

// Sixteen pixels per step; answers how many input bytes it used. It reads 16 bytes per
// lane, so it stops while the input still holds a whole lane's load ahead.
__attribute__((target("avx2"))) size_t unpackVectors(const PackedLayout& layout, const uint8_t* in, size_t inputBytes,
                                                     uint8_t* out)
{
    const __m128i upper128 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layout.upperBytes));
    const __m128i low128 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layout.lowBytes));
    const __m128i multipliers128 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layout.multipliers));
    const __m256i upper = _mm256_broadcastsi128_si256(upper128);
    const __m256i low = _mm256_broadcastsi128_si256(low128);
    const __m256i multipliers = _mm256_broadcastsi128_si256(multipliers128);
    const __m256i mask = _mm256_set1_epi16(layout.lowMask);
    const size_t step = static_cast<size_t>(layout.laneBytes) * 2;
    size_t used = 0;
    // The second load ends at used + laneBytes + 16, inside this bound. With laneBytes 10 and 40
    // input bytes, one step of 20 runs (36 <= 40), the next would need 56, and 20 bytes stay for
    // the scalar loop.
    for (; used + step + 16 <= inputBytes; used += step, out += 32) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + used));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + used + layout.laneBytes));
        // The shuffle below cannot cross 128-bit lanes, so each lane is loaded from the start of
        // its own pixel group.
        const __m256i packed = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
        const __m256i upperBytes = _mm256_shuffle_epi8(packed, upper);
        __m256i lowBits = _mm256_mullo_epi16(_mm256_shuffle_epi8(packed, low), multipliers);
        lowBits = _mm256_slli_epi16(_mm256_and_si256(lowBits, mask), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(upperBytes, lowBits));
    }
    return used;
}

bool hasAvx2()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// The vector steps for as much of the frame as they can take; answers the bytes taken.
size_t unpackVectorPart(const PackedLayout& layout, const uint8_t* in, size_t inputBytes, uint8_t* out)
{
    // unpackVectors contains AVX2 instructions and may run only after this check; 0 leaves the
    // whole frame to the scalar loop.
    return hasAvx2() ? unpackVectors(layout, in, inputBytes, out) : 0;
}

// One output pixel as stored: the upper byte first, then the low bits at the top.
inline uint16_t pixel(uint8_t upper, unsigned lowBitsAtTop)
{
    return static_cast<uint16_t>(upper | (lowBitsAtTop << 8));
}

// Bytes 12 34 56 78 E4 (hex) give 12 00 34 40 56 80 78 C0: E4 holds the low bits 0, 1, 2 and 3,
// the first pixel's lowest.
void unpack10Four(const uint8_t* in, size_t groups, uint8_t* out)
{
    for (size_t group = 0; group < groups; ++group, in += 5, out += 8) {
        const unsigned low = in[4];
        const uint64_t pixels = uint64_t{pixel(in[0], (low << 6) & 0xC0)} |
                                uint64_t{pixel(in[1], (low << 4) & 0xC0)} << 16 |
                                uint64_t{pixel(in[2], (low << 2) & 0xC0)} << 32 |
                                uint64_t{pixel(in[3], low & 0xC0)} << 48;
        // Little-endian storage puts the first pixel, held in the lowest word, at the lowest
        // address; out needs no alignment.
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

// With the low nibbles last, AB CD 21 (hex) gives AB 10 CD 20; with them in the middle, AB 21 CD
// gives the same.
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

// No code matches two tests, so their order is free. Codes 0 to 35 and 70 to 73 have a layout;
// others, negative ones included, are Unknown.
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
    // Widened before the product so that it cannot overflow int. A size that is not positive gives
    // 0 pixels, for which only CopyFrame still copies.
    const size_t pixels = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    switch (rawLayoutOf(format)) {
    case RawLayout::Packed10Four: {
        // Whole groups only: 10 pixels make 2 groups, 10 input bytes and 16 output bytes, and the
        // last 2 pixels are not written. done is a multiple of 20, so done / 5 counts finished
        // groups.
        const size_t done = unpackVectorPart(kTenBitFour, input, pixels / 4 * 5, output);
        unpack10Four(input + done, pixels / 4 - done / 5, output + done / 5 * 8);
        return pixels / 4 * 8;
    }
    case RawLayout::Packed10Two: {
        const size_t done = unpackVectorPart(kTenBitTwo, input, pixels / 2 * 3, output);
        unpack10Two(input + done, pixels / 2 - done / 3, output + done / 3 * 4);
        return pixels / 2 * 4;
    }
    case RawLayout::Packed12LowLast: {
        const size_t done = unpackVectorPart(kTwelveBitLowLast, input, pixels / 2 * 3, output);
        unpack12(input + done, pixels / 2 - done / 3, output + done / 3 * 4, true);
        return pixels / 2 * 4;
    }
    case RawLayout::Packed12LowMiddle: {
        const size_t done = unpackVectorPart(kTwelveBitLowMiddle, input, pixels / 2 * 3, output);
        unpack12(input + done, pixels / 2 - done / 3, output + done / 3 * 4, false);
        return pixels / 2 * 4;
    }
    case RawLayout::Copy8:
        std::memcpy(output, input, pixels);
        return pixels;
    case RawLayout::Copy16:
        std::memcpy(output, input, pixels * 2);
        return pixels * 2;
    case RawLayout::CopyFrame:
        // Width and height play no part here, so output must hold frameBytes.
        std::memcpy(output, input, frameBytes);
        return frameBytes;
    case RawLayout::Unknown:
        break;
    }
    return std::nullopt;
}

}  // namespace vantri
