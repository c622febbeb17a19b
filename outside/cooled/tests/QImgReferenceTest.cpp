// The image library's per-sample operations beside straightforward computations of their
// definitions, on random frames of odd and even sizes, one-pixel frames and saturated
// values, and on frames large enough to be worked on in bands of rows.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <qImg/qImg.h>

#include "QImgRows.h"

namespace {

// The fixed seed makes every run draw the same bytes, so a failure can be repeated. Each byte is
// the low eight bits of one 32-bit draw.
std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

struct Size {
    int w, h;
};

// Odd and even sides, sides around the 16-pair vector steps, one pixel, and 5472 x 3648
// (a frame of some megabytes, taken in bands).
const Size kSizes[] = {{1, 1}, {2, 2}, {3, 1}, {1, 3}, {5, 3}, {31, 7}, {32, 4}, {33, 5}, {34, 2},
                       {63, 9}, {64, 6}, {65, 3}, {97, 11}, {2592, 1944}};

// The stride counts bytes while x counts samples, so callers reach channel c of an RGB pixel with
// 3 * x + c. Sixteen-bit samples are read low byte first: the bytes 0x34, 0x12 give 0x1234.
std::uint16_t sampleAt(const std::vector<std::uint8_t>& frame, int bits, std::size_t stride, int x, int y)
{
    const std::uint8_t* row = frame.data() + stride * y;
    return bits == 8 ? row[x] : static_cast<std::uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
}

TEST(QImgPlanes, SplitGivesEachPlaneItsSitesAndMergeWritesOnlyThem)
{
    for (const int bits : {8, 16})
        for (const Size size : kSizes) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << size.w << " x " << size.h);
            // The integer halves drop an odd last column or row. A 33 x 5 frame has planes of 16 x
            // 2 samples, and a 1 x 1 frame has empty planes with a stride of 0.
            const std::size_t stride = strideOf(size.w, bits), planeStride = strideOf(size.w / 2, bits);
            const std::size_t planeBytes = planeStride * (size.h / 2);
            const auto frame = randomBytes(stride * size.h, 1);
            // The extra byte keeps each vector non-empty, so data() points at real storage even
            // when planeBytes is 0.
            std::vector<std::vector<std::uint8_t>> planes(4, std::vector<std::uint8_t>(planeBytes + 1));
            ASSERT_EQ(qImgFunc_04A1D286(frame.data(), size.w, size.h, bits, 10, planes[0].data(), planes[1].data(),
                                        planes[2].data(), planes[3].data()), 0);
            // Bit 0 of k selects the column and bit 1 the row inside a 2 x 2 block: sample (1, 0)
            // of plane 2 must come from column 2, row 1 of the frame.
            for (int k = 0; k < 4; ++k)
                for (int y = 0; y < size.h / 2; ++y)
                    for (int x = 0; x < size.w / 2; ++x)
                        ASSERT_EQ(sampleAt(planes[k], bits, planeStride, x, y),
                                  sampleAt(frame, bits, stride, 2 * x + (k & 1), 2 * y + (k >> 1)))
                            << "plane " << k << " at " << x << "," << y;
            // Merging into other bytes changes the plane sites and nothing else.
            auto merged = randomBytes(frame.size(), 2);
            // The background comes from seed 2 and the frame from seed 1, so a site that the merge
            // skipped would still hold unrelated bytes. The copy is needed because the merge
            // writes in place.
            const auto before = merged;
            ASSERT_EQ(qImgFunc_3BB3ED86(merged.data(), size.w, size.h, bits, 10, planes[0].data(), planes[1].data(),
                                        planes[2].data(), planes[3].data()), 0);
            for (int y = 0; y < size.h; ++y)
                for (int x = 0; x < size.w; ++x) {
                    // In a 33 x 5 frame the sites are columns 0 to 31 of rows 0 to 3. Column 32
                    // and row 4 belong to no whole block and must keep their old samples.
                    const bool site = x < size.w / 2 * 2 && y < size.h / 2 * 2;
                    ASSERT_EQ(sampleAt(merged, bits, stride, x, y), sampleAt(site ? frame : before, bits, stride, x, y))
                        << "at " << x << "," << y;
                }
            // The sample loop above stops at the frame's width, so the row padding is compared
            // here byte by byte. A row of 33 samples at 16 bits uses 66 of its 68 bytes, which
            // leaves bytes 66 and 67.
            for (std::size_t y = 0; y < static_cast<std::size_t>(size.h); ++y)
                for (std::size_t i = std::size_t(size.w) * bits / 8; i < stride; ++i)
                    ASSERT_EQ(merged[stride * y + i], before[stride * y + i]) << "padding of row " << y;
        }
}

// The temporal filter's definition for one sample: history bit 15 marks a valid value x 128
// in bits 0-14; a sample within 24 of it moves toward it.
std::uint8_t filteredSample(std::uint8_t sample, std::uint16_t& history, int strength)
{
    // The factor 128 gives seven fractional bits, and the largest sample becomes 255 * 128 =
    // 32640, which still fits below the marker bit.
    const int scaled = sample * 128;
    int value = scaled;
    if (history >= 0x8000) {
        const int previous = history - 0x8000;
        // With strength 4, a stored 100 (12800) and a sample of 110 (14080) differ by 1280, within
        // 3072, so the value moves by 1280 >> 2 = 320 to 13120 and comes out as 103. The strength
        // must be at least 2, or the shift count is negative. A negative difference is shifted
        // towards minus infinity, so it does not mirror a positive one exactly.
        if (std::abs(scaled - previous) <= 24 * 128) value = previous + ((scaled - previous) >> (strength - 2));
    }
    // The value lies between the old history and the scaled sample, both at most 0x7FFF, so adding
    // the marker stays within 16 bits.
    history = static_cast<std::uint16_t>(0x8000 + value);
    // Adding 64 rounds to the nearest sample. A value of 32704 or more gives 256, which the cast
    // turns into 0.
    return static_cast<std::uint8_t>((value + 64) / 128);
}

TEST(QImgTemporalFilter, EverySampleFollowsItsHistoryAsDefined)
{
    std::mt19937 random(3);
    for (const int strength : {3, 4, 5, 9})
        for (const Size size : kSizes) {
            SCOPED_TRACE(testing::Message() << "strength " << strength << ", " << size.w << " x " << size.h);
            // Only the frame has padded rows. The history is packed, with w * h entries, so the
            // two need different index sums for the same sample.
            const std::size_t stride = strideOf(size.w, 8), samples = std::size_t(size.w) * size.h;
            auto frame = randomBytes(stride * size.h, 4);
            std::vector<std::uint16_t> history(samples);
            for (std::size_t i = 0; i < samples; ++i) {
                // Empty, valid and near the frame's sample, and histories no frame leaves
                // (up to 0x7FFF, whose rounding wraps past 255).
                switch (random() % 4) {
                case 0: history[i] = static_cast<std::uint16_t>(random()); break;
                case 1: history[i] = static_cast<std::uint16_t>(random() % 0x8000); break;
                // These valid histories stand for 0x7F80 to 0x7FFF, that is 255 * 128 and the 127
                // values above it.
                case 2: history[i] = static_cast<std::uint16_t>(0xFFFF - random() % 128); break;
                default: {
                    // The index turns a packed sample number into an offset in the padded frame.
                    // The added 0 to 5999 falls on both sides of the 3072 limit, so both outcomes
                    // of the filter's comparison occur. The cap in the next line keeps bright
                    // samples from overflowing: 255 * 128 + 5999 is more than 0x7FFF.
                    const unsigned near = frame[(i / size.w) * stride + i % size.w] * 128u + random() % 6000u;
                    history[i] = static_cast<std::uint16_t>(0x8000u + std::min(0x7FFFu, near));
                }
                }
            }
            // The extremes are set after the histories were drawn, so these samples need not be
            // near theirs. In a frame of one row both writes hit the same byte and the 0 stays.
            frame[0] = 255;
            frame[stride * (size.h - 1)] = 0;
            // The call overwrites both frame and history, so the expected results are worked out
            // on copies before it runs.
            auto expectedFrame = frame;
            auto expectedHistory = history;
            for (int y = 0; y < size.h; ++y)
                for (int x = 0; x < size.w; ++x)
                    expectedFrame[stride * y + x] =
                        filteredSample(frame[stride * y + x], expectedHistory[std::size_t(y) * size.w + x], strength);
            ASSERT_EQ(qImgFunc_2369F598(frame.data(), size.w, size.h, reinterpret_cast<std::uint8_t*>(history.data()),
                                        strength), 0);
            // Comparing whole vectors also covers the padding, which the expected frame carries
            // over unchanged.
            ASSERT_EQ(frame, expectedFrame);
            ASSERT_EQ(history, expectedHistory);
        }
}

// The block demosaic's definition for one 2 x 2 block: each colour the mean of its sites,
// rounded, as computed in double.
std::array<std::uint16_t, 3> blockColour(const std::vector<std::uint8_t>& mosaic, int bits, std::size_t stride,
                                         int pattern, int bx, int by)
{
    static constexpr int kLayouts[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    double sums[3] = {}, counts[3] = {};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            // Patterns 10 to 40 select rows 0 to 3 of the table, and each row lists the block's
            // colours from left to right, top to bottom. Pattern 30 puts colour 1 at the top left
            // and colour 2 beside it.
            const int colour = kLayouts[pattern / 10 - 1][dy * 2 + dx];
            sums[colour] += sampleAt(mosaic, bits, stride, bx + dx, by + dy);
            counts[colour] += 1;
        }
    std::array<std::uint16_t, 3> pixel{};
    // Colour 1 has two sites and the others one. Halves round up: sites of 10 and 13 average 11.5
    // and give 12. The cast cuts 65535.5 to 65535, so full scale does not overflow.
    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint16_t>(sums[c] / counts[c] + 0.5);
    return pixel;
}

// Random samples, and saturated ones: every site at the top, and top beside 0 and top - 1.
std::vector<std::uint8_t> demosaicInput(int kind, int bits, std::size_t bytes, unsigned seed)
{
    auto frame = randomBytes(bytes, seed);
    if (kind == 0) return frame;
    // Dividing by the bytes per sample gives both bytes of a 16-bit sample the same value, so kind
    // 2 repeats 0xFFFF, 0 and 0xFEFE there. The count runs through the row padding as well.
    for (std::size_t i = 0; i < bytes; ++i)
        frame[i] = kind == 1 || (i / (bits / 8)) % 3 == 0 ? 0xFF : (i / (bits / 8)) % 3 == 1 ? 0 : 0xFE;
    return frame;
}

TEST(QImgDemosaic, BlocksTakeEachColoursRoundedMeanAndLeaveAnOddLastRowAndColumn)
{
    for (const int bits : {8, 16})
        for (const int pattern : {10, 20, 30, 40})
            for (const int method : {10, 40})
                for (const int kind : {0, 1, 2})
                    for (const Size size : kSizes) {
                        // The large frame, taken in bands, with random samples in one pattern.
                        if (size.w < 2 || size.h < 2 || (size.w > 1000 && (kind != 0 || pattern != 10))) continue;
                        SCOPED_TRACE(testing::Message() << bits << " bits, pattern " << pattern << ", method " << method
                                                        << ", input " << kind << ", " << size.w << " x " << size.h);
                        const bool half = method == 40;
                        const int outW = half ? size.w / 2 : size.w, outH = half ? size.h / 2 : size.h;
                        const std::size_t stride = strideOf(size.w, bits), outStride = strideOf(outW, 3 * bits);
                        const auto mosaic = demosaicInput(kind, bits, stride * size.h, 6);
                        // The output starts from known random bytes, so pixels that the demosaic
                        // must leave alone can be recognised afterwards.
                        const auto before = randomBytes(outStride * outH, 7);
                        auto out = before;
                        ASSERT_EQ(qImgFunc_4116767A(mosaic.data(), size.w, size.h, bits, out.data(), pattern, method), 0);
                        for (int y = 0; y < outH; ++y)
                            for (int x = 0; x < outW; ++x) {
                                // Method 40 writes one pixel per block, so all its pixels count.
                                // At full size a 5 x 3 frame has whole blocks only in columns 0 to
                                // 3 of rows 0 and 1.
                                const bool inBlock = half || (x < size.w / 2 * 2 && y < size.h / 2 * 2);
                                std::array<std::uint16_t, 3> pixel{};
                                for (int c = 0; c < 3; ++c) pixel[c] = sampleAt(before, bits, outStride, 3 * x + c, y);
                                // Clearing the lowest bit finds the block's top left corner, so
                                // pixels 2 and 3 of a row both expect the block at column 2.
                                if (inBlock)
                                    pixel = half ? blockColour(mosaic, bits, stride, pattern, 2 * x, 2 * y)
                                                 : blockColour(mosaic, bits, stride, pattern, x & ~1, y & ~1);
                                for (int c = 0; c < 3; ++c)
                                    ASSERT_EQ(sampleAt(out, bits, outStride, 3 * x + c, y), pixel[c])
                                        << "channel " << c << " at " << x << "," << y;
                            }
                    }
}

TEST(QImgCrop, AreasOfLargeFramesAreCopiedRowByRow)
{
    struct Case {
        int w, h, bits, x, y, outW, outH;
    };
    // The last two areas end exactly at the frame's edges: 1 + 1999 = 2000 columns and 2 + 1498 =
    // 1500 rows, then the single bottom right pixel of a 7 x 5 frame.
    const Case cases[] = {{5640, 3710, 8, 132, 40, 5472, 3648}, {3584, 2574, 16, 40, 40, 3326, 2504},
                          {2000, 1500, 24, 1, 2, 1999, 1498}, {7, 5, 8, 6, 4, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.bits << " bits");
        const std::size_t stride = strideOf(c.w, c.bits), outStride = strideOf(c.outW, c.bits);
        // The row length leaves out the padding, so the padding of the cropped area is not
        // compared: 1999 pixels of 24 bits are 5997 bytes in a row of 6000.
        const std::size_t rowBytes = std::size_t(c.outW) * c.bits / 8, bytesPerPixel = c.bits / 8;
        const auto frame = randomBytes(stride * c.h, 5);
        std::vector<std::uint8_t> area(outStride * c.outH);
        ASSERT_EQ(qImgCrop(frame.data(), c.w, c.h, c.bits, area.data(), c.x, c.y, c.outW, c.outH), 0);
        for (int y = 0; y < c.outH; ++y)
            for (std::size_t i = 0; i < rowBytes; ++i)
                ASSERT_EQ(area[outStride * y + i], frame[stride * (c.y + y) + bytesPerPixel * c.x + i])
                    << "row " << y << ", byte " << i;
    }
}

}  // namespace
