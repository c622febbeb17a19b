// The first road's per-sample corrections beside straightforward computations of their
// definitions, on random 16-bit frames of odd and even sizes, one-pixel frames and
// saturated samples.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "FirstRoadSteps.h"
#include "SampleRows.h"

namespace qcam {
namespace {

using Samples = std::vector<std::uint16_t>;  // w x h, rows not padded

struct Size {
    std::uint32_t w, h;
};

// A 16-bit frame in a slot with its work buffer, as the processor hands it to the pipeline.
struct SlotFrame {
    FrameSlot slot;
    ByteBuffer work;

    SlotFrame(Size size, const std::vector<std::uint8_t>& packed)
    {
        // Both buffers hold the padded rows and 64 bytes more. The samples go in end to end, 2 x w
        // bytes a row; rebuildReadout is what moves the rows a stride apart.
        const std::size_t bytes = strideOf(size.w, 16) * size.h + 64;
        slot.buffer.allocate(bytes);
        work.allocate(bytes);
        // Bytes that belong to no sample get a nonzero pattern, so that a step taking them for
        // samples gives a wrong value where zeros might pass unseen.
        std::memset(slot.buffer.data(), 0xA5, bytes);
        std::memcpy(slot.buffer.data(), packed.data(), packed.size());
        slot.width = size.w;
        slot.height = size.h;
        slot.bitsPerPixel = 16;
    }
    // Samples of the padded rows.
    Samples samples() const
    {
        // Drops the padding, so its content never counts in a comparison. Call it after
        // rebuildReadout: before that, rows still lie 2 x w bytes apart and come out mixed
        // wherever the stride is longer.
        Samples out(std::size_t{slot.width} * slot.height);
        const std::size_t stride = strideOf(slot.width, 16);
        const std::size_t rowBytes = 2 * std::size_t{slot.width};
        for (std::uint32_t y = 0; y < slot.height; ++y)
            std::memcpy(&out[std::size_t{y} * slot.width], slot.buffer.data() + stride * y, rowBytes);
        return out;
    }
};

// Samples with the values at the ends of the range among them.
Samples randomSamples(Size size, std::mt19937& random, std::uint16_t low = 0, std::uint16_t high = 65535)
{
    Samples samples(std::size_t{size.w} * size.h);
    std::uniform_int_distribution<int> value(low, high);
    for (auto& sample : samples) {
        // On average one sample in 16 is 0 and one is 65535, whatever low and high say, so a
        // caller that needs a narrower range has to clamp the result. The rest lie in low..high,
        // both ends included.
        const unsigned pick = random() % 16;
        sample = static_cast<std::uint16_t>(pick == 0 ? 0 : pick == 1 ? 65535 : value(random));
    }
    return samples;
}

std::vector<std::uint8_t> packedBytes(const Samples& samples)
{
    std::vector<std::uint8_t> bytes(2 * samples.size());
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// Widths below, at and above 16 give a step that works on groups of samples remainders, or no full
// group at all. A height of 1 has no odd row, and the other odd heights end on a row without a
// partner.
const Size kSizes[] = {{1, 1}, {1, 2}, {2, 1}, {3, 3}, {15, 4}, {16, 5}, {17, 2}, {33, 7}, {34, 6}, {47, 3}, {3584, 9}};

TEST(FirstRoadSteps, ByteSwapExchangesTheBytesOfEverySampleInRowOrFieldOrder)
{
    std::mt19937 random(21);
    for (const bool fields : {false, true})
        for (const Size size : kSizes) {
            SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << (fields ? " in fields" : ""));
            const Samples raw = randomSamples(size, random);
            SlotFrame frame(size, packedBytes(raw));
            firstroad::Frame view{frame.slot, frame.work};
            firstroad::rebuildReadout(view, {fields, true, 1}, false);
            Samples expected(raw.size());
            for (std::uint32_t y = 0; y < size.h; ++y) {
                // In fields, the raw frame holds the even rows first and the odd rows from raw row
                // h / 2 on. With h = 4, rows 0 to 3 come from raw rows 0, 2, 1, 3; with h = 5, h /
                // 2 rounds down to 2 and rows 0 to 4 come from 0, 2, 1, 3, 2.
                const std::uint32_t source = fields ? (y % 2 == 0 ? y / 2 : size.h / 2 + y / 2) : y;
                for (std::uint32_t x = 0; x < size.w; ++x) {
                    const std::uint16_t sample = raw[std::size_t{source} * size.w + x];
                    expected[std::size_t{y} * size.w + x] =
                        static_cast<std::uint16_t>(sample >> 8 | (sample & 0xFF) << 8);
                }
            }
            ASSERT_EQ(frame.slot.width, size.w);
            ASSERT_EQ(frame.samples(), expected);
        }
}

TEST(FirstRoadSteps, DarkClampMovesEverySampleByTheReferenceMeanAndClampsIt)
{
    std::mt19937 random(22);
    // Dark levels below and above 512 (samples move up or down), and one far above.
    const std::uint16_t darkLevels[] = {100, 511, 512, 513, 3000, 64000};
    // 21 x 42 is the smallest frame with a whole reference region: columns 1..20 need a width of
    // 21, and h / 2 = 21 leaves row 20 alone. 100 x 41 just misses one, with h / 2 = 20.
    const Size sizes[] = {{21, 42}, {22, 43}, {33, 60}, {100, 41}, {3584, 50}, {1, 1}};
    for (const std::uint16_t dark : darkLevels)
        for (const Size size : sizes) {
            SCOPED_TRACE(testing::Message() << "dark " << dark << ", " << size.w << " x " << size.h);
            Samples raw = randomSamples(size, random);
            // The masked columns 1..20 of rows 20..h / 2 - 1 near the dark level.
            for (std::uint32_t y = 20; y < size.h / 2; ++y)
                for (std::uint32_t x = 1; x <= 20; ++x)
                    raw[std::size_t{y} * size.w + x] = static_cast<std::uint16_t>(dark + random() % 16);
            std::uint64_t sum = 0;
            for (std::uint32_t y = 20; y < size.h / 2; ++y)
                for (std::uint32_t x = 1; x <= 20; ++x) sum += raw[std::size_t{y} * size.w + x];
            // An empty reference region (h / 2 <= 20) leaves the frame as it is.
            Samples expected = raw;
            if (size.h / 2 > 20) {
                // Signed, because mean - 512 goes below zero for dark frames, and without its
                // fraction. A mean of 107 adds 405 to each sample, and 65535 stays there by the
                // clamp; a mean of 64007 takes away 63495, and samples below that become 0.
                const auto mean = static_cast<std::int64_t>(sum / (20 * (size.h / 2 - 20)));
                for (std::size_t i = 0; i < raw.size(); ++i)
                    expected[i] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(raw[i] - (mean - 512), 0, 65535));
            }

            SlotFrame frame(size, packedBytes(raw));
            firstroad::Frame view{frame.slot, frame.work};
            firstroad::rebuildReadout(view, {}, false);  // pads the rows
            firstroad::clampDarkLevel(view, 1);
            ASSERT_EQ(frame.samples(), expected);
        }
}

// The odd rows through the table of products that the definition builds.
Samples balancedRows(const Samples& raw, Size size)
{
    // Only whole row pairs count: h / 2 * 2 leaves out the last row of an odd height, an even row
    // with no odd row below it. At these sizes the sums are far below 2^53, so doubles hold them
    // exactly.
    double even = 0, odd = 0;
    for (std::uint32_t y = 0; y < size.h / 2 * 2; ++y)
        for (std::uint32_t x = 0; x < size.w; ++x) (y % 2 == 0 ? even : odd) += raw[std::size_t{y} * size.w + x];
    // Black odd rows and frames one row high give no ratio to divide for, and stay as they are.
    if (odd == 0) return raw;
    const double ratio = even / odd;
    // One product for each possible sample, cut to a whole number and held within 16 bits: at a
    // ratio of 1.5, 3 becomes 4 and 50000 becomes 65535.
    std::vector<std::uint16_t> table(65536);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint16_t>(std::clamp(std::trunc(i * ratio), 0.0, 65535.0));
    Samples out = raw;
    for (std::uint32_t y = 1; y < size.h; y += 2)
        for (std::uint32_t x = 0; x < size.w; ++x) {
            std::uint16_t& sample = out[std::size_t{y} * size.w + x];
            sample = table[sample];
        }
    return out;
}

TEST(FirstRoadSteps, RowPairBalanceGivesTheOddRowsTheTableOfProducts)
{
    std::mt19937 random(23);
    struct Levels {
        std::uint16_t evenLow, evenHigh, oddLow, oddHigh;
    };
    // Odd rows darker, brighter, equal, far darker (products past 65535) and black.
    const Levels levels[] = {{1000, 60000, 900, 57000}, {100, 30000, 200, 40000}, {0, 65535, 0, 65535},
                             {20000, 65535, 1, 40}, {0, 65535, 0, 0}};
    for (const Levels& level : levels)
        for (const Size size : kSizes) {
            SCOPED_TRACE(testing::Message() << "odd rows " << level.oddLow << ".." << level.oddHigh << ", " << size.w
                                            << " x " << size.h);
            Samples raw = randomSamples(size, random, level.evenLow, level.evenHigh);
            const Samples oddRows = randomSamples(size, random, level.oddLow, level.oddHigh);
            for (std::uint32_t y = 1; y < size.h; y += 2)
                for (std::uint32_t x = 0; x < size.w; ++x) {
                    const std::size_t i = std::size_t{y} * size.w + x;
                    // randomSamples mixes 0 and 65535 into the odd rows whatever their range, and
                    // a few 65535 among samples of 1..40 would pull the ratio down. Clamped, that
                    // case has a ratio around 2000, which takes 40 past 65535.
                    raw[i] = level.oddHigh == 0 ? 0 : std::clamp(oddRows[i], level.oddLow, level.oddHigh);
                }
            SlotFrame frame(size, packedBytes(raw));
            firstroad::Frame view{frame.slot, frame.work};
            firstroad::rebuildReadout(view, {}, false);
            firstroad::balanceRowPairs(view);
            ASSERT_EQ(frame.samples(), balancedRows(raw, size));
        }
}

// Every sample value through the vector row scaling, beside the double-precision product
// of each. The ratios put products on and next to whole numbers, below and above 1 and 2,
// and include ratios of the sums that frames give.
TEST(FirstRoadSteps, RowScalingGivesEverySampleItsDoublePrecisionProduct)
{
    std::vector<double> ratios = {0.0,
                                  1e-12,
                                  0.25,
                                  1.0 / 3.0,
                                  0.5,
                                  std::nextafter(1.0, 0.0),
                                  1.0,
                                  std::nextafter(1.0, 2.0),
                                  1.0 + 1e-10,
                                  65535.0 / 65534.0,
                                  4.0 / 3.0,
                                  1.5,
                                  std::nextafter(2.0, 0.0),
                                  2.0,
                                  3.7,
                                  70000.0};
    std::mt19937_64 random(29);
    for (int i = 0; i < 24; ++i) {
        // At least 1, so that it can divide. The second ratio is 1 or a hair above: with odd =
        // 10^11 and 500 more, 65535 gives 65535.0003 and has to stay 65535.
        const double odd = static_cast<double>(random() % 300000000000 + 1);
        ratios.push_back(static_cast<double>(random() % 300000000000) / odd);
        ratios.push_back((odd + static_cast<double>(random() % 1000)) / odd);
    }
    // Each 16-bit value once, then 65505 to 65535 again: the length is 31 more than a multiple of
    // 32, and high values fill the remainder that scaling in groups leaves.
    Samples input(65536 + 31);
    std::iota(input.begin(), input.begin() + 65536, 0);
    std::iota(input.begin() + 65536, input.end(), 65505);
    for (const double ratio : ratios) {
        SCOPED_TRACE(testing::Message() << "ratio " << std::hexfloat << ratio);
        Samples row = input;
        // Works in place and returns how many leading samples it has scaled; those after them must
        // still hold their input.
        const std::uint32_t done = scaleRow(row.data(), static_cast<std::uint32_t>(row.size()), ratio);
        for (std::size_t x = 0; x < row.size(); ++x) {
            // The limit comes before the cast, as a double beyond 65535 has no defined 16-bit
            // value. At the ratio just under 1, sample 1 gives 0; single precision would round
            // that ratio to 1 and give 1.
            const auto product = static_cast<std::uint16_t>(std::min(std::trunc(input[x] * ratio), 65535.0));
            ASSERT_EQ(row[x], x < done ? product : input[x]) << "sample " << input[x];
        }
    }
}

}  // namespace
}  // namespace qcam
