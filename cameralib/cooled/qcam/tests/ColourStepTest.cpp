// The 24-bit colour step beside the straightforward look-up it replaces: every pixel
// becomes tone[table entry], whichever way the entry is computed.

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <qImg/qImg.h>

#include "ColourStep.h"
#include "FrameAccess.h"
#include "Pipelines.h"

namespace qcam {
namespace {

// Checks that the different ways of colouring 24-bit pixels agree byte for byte with reading the
// colour table directly. A Table fills its entries through qImgFunc_9D0F8015 and then asks
// colourLevelsFor for the per-level terms; the functions in kWays run over copies of the same
// rows, from either the terms or the entries. Other tests pick out pixels whose fixed-point sums
// misround, change one entry so that no terms may be found, and compare whole frames made through
// a Camera. The random generators have fixed seeds, so a failure repeats.
struct TableInputs {
    const char* name;
    int black;
    std::array<double, 9> matrix;
    double wb1, wb2, saturation;
};

// Neutral and strong maps, black levels, no white balance, grey, gains of 1.5 and 0.5,
// whose terms of odd levels lie exactly on a half, and a matrix that holds the sensor's own
// balance; the gains and that matrix stop inputs short of full scale.
const TableInputs kTables[] = {
    {"identity", 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0, 0.0, 1.0},
    {"halves", 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.5, 0.5, 1.0},
    {"camera", 10, {1.62, -0.41, -0.21, -0.33, 1.52, -0.19, -0.08, -0.54, 1.62}, 1.31, 1.72, 1.2},
    {"own balance", 15, {2.16961, -0.3274, -0.14648, -0.26375, 1.55354, -0.51154, 0.06617, -0.432, 1.87374}, 1.0,
     1.0, 1.0},
    {"grey", 40, {1.2, -0.1, -0.1, -0.2, 1.3, -0.1, 0.0, -0.3, 1.3}, 0.8, 2.5, 0.0},
    {"saturated", 254, {2.5, -1.0, -0.5, -0.7, 2.2, -0.5, -0.2, -1.2, 2.4}, 9.0, 0.1, 3.0},
};

struct Table {
    // Three bytes for each of the 2^24 pixel values, 50331648 in all, held on the heap so that a
    // Table can be a local variable.
    std::vector<std::uint8_t> entries = std::vector<std::uint8_t>(3u << 24);
    std::shared_ptr<const ColourLevels> levels;

    explicit Table(const TableInputs& in)
    {
        // A constructor cannot use ASSERT_EQ, which returns from the function, so a failure here
        // is recorded and construction goes on. Tests therefore check levels for null before they
        // use it.
        EXPECT_EQ(qImgFunc_9D0F8015(in.black, in.matrix.data(), in.wb1, in.wb2, in.saturation, entries.data()), 0);
        levels = colourLevelsFor(entries.data(), in.black, in.matrix.data(), in.wb1, in.wb2, in.saturation);
    }
    const std::uint8_t* entryOf(const std::uint8_t* pixel) const
    {
        // The first byte of a pixel is the lowest part of the index and the third the highest.
        // Pixel {10, 200, 77} gives 77 * 65536 + 200 * 256 + 10 = 5097482, so its entry starts at
        // byte 15292446.
        return entries.data() + (std::size_t{pixel[2]} << 16 | std::size_t{pixel[1]} << 8 | pixel[0]) * 3;
    }
};

std::array<std::uint8_t, 256> randomTone(std::mt19937& random)
{
    std::array<std::uint8_t, 256> tone{};
    // The values follow no order, so a wrong entry is unlikely to be hidden by a neighbouring tone
    // value. Two entries may still share a value, which the comparison of counts can tell apart.
    for (auto& value : tone) value = static_cast<std::uint8_t>(random());
    return tone;
}

// Rows of random pixels of odd and even widths around the 16-pixel steps, with black,
// white and saturated samples among them.
std::vector<std::vector<std::uint8_t>> testRows(std::mt19937& random)
{
    std::vector<std::vector<std::uint8_t>> rows;
    for (const std::uint32_t width : {1u, 2u, 5u, 15u, 16u, 17u, 21u, 22u, 23u, 31u, 32u, 33u, 47u, 1001u, 40000u}) {
        std::vector<std::uint8_t> row(3 * width);
        for (auto& byte : row) {
            const unsigned pick = random() % 8;
            // About a quarter of the samples are forced to an extreme. The choice is made for each
            // byte, so one pixel can mix black, white and ordinary samples.
            byte = static_cast<std::uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : random());
        }
        rows.push_back(row);
    }
    return rows;
}

using RowWay = void (*)(std::uint8_t*, std::uint32_t, const Table&, const std::uint8_t*, std::uint32_t*);

// run rewrites the row in place and adds to counts, which may be null when no histogram is wanted.
struct Way {
    const char* name;
    RowWay run;
};

const Way kWays[] = {
    {"levels without vectors",
     [](std::uint8_t* row, std::uint32_t width, const Table& table, const std::uint8_t* tone, std::uint32_t* counts) {
         colourRowWithoutVectors(row, width, *table.levels, tone, counts);
     }},
    {"levels with vectors",
     [](std::uint8_t* row, std::uint32_t width, const Table& table, const std::uint8_t* tone, std::uint32_t* counts) {
         // A false return must leave row and counts as they were, because the fallback starts from
         // the same data.
         if (!colourRowWithVectors(row, width, *table.levels, tone, counts))
             colourRowWithoutVectors(row, width, *table.levels, tone, counts);
     }},
    {"table",
     [](std::uint8_t* row, std::uint32_t width, const Table& table, const std::uint8_t* tone, std::uint32_t* counts) {
         colourRow(row, width, table.entries.data(), tone, counts);
     }},
};

TEST(ColourStep, EveryWayGivesToneOfTheTableEntryAndCountsTheEntries)
{
    std::mt19937 random(11);
    for (const TableInputs& inputs : kTables) {
        SCOPED_TRACE(inputs.name);
        const Table table(inputs);
        // The test stops here on null because the ways that work from levels dereference it.
        ASSERT_NE(table.levels, nullptr) << "the table is the sum of its per-level terms";
        const auto tone = randomTone(random);
        for (const auto& row : testRows(random)) {
            const auto width = static_cast<std::uint32_t>(row.size() / 3);
            std::vector<std::uint8_t> expected(row.size());
            std::array<std::uint32_t, 256> expectedCounts{};
            for (std::size_t i = 0; i < row.size(); i += 3) {
                const std::uint8_t* entry = table.entryOf(&row[i]);
                for (int c = 0; c < 3; ++c) {
                    // The histogram counts the entry before the tone is applied. With entry 7 and
                    // tone[7] = 200, the pixel byte becomes 200 but it is expectedCounts[7] that
                    // rises.
                    expected[i + c] = tone[entry[c]];
                    ++expectedCounts[entry[c]];
                }
            }
            for (const Way& way : kWays) {
                SCOPED_TRACE(testing::Message() << way.name << ", width " << width);
                std::vector<std::uint8_t> pixels = row;
                std::array<std::uint32_t, 256> counts{};
                way.run(pixels.data(), width, table, tone.data(), counts.data());
                ASSERT_EQ(pixels, expected);
                ASSERT_EQ(counts, expectedCounts);
                // The first run overwrote the pixels, so they are restored before the run without
                // counts, which must colour them the same.
                pixels = row;
                way.run(pixels.data(), width, table, tone.data(), nullptr);
                ASSERT_EQ(pixels, expected);
            }
        }
    }
}

// Rounds a fixed-point sum as the levels' fixed point does, clamped to 0..255.
int roundedFixed(std::int64_t sum, int shift)
{
    // Adding half a unit before the shift rounds halves up: with shift 8, a sum of 384 (1.5) gives
    // 512 >> 8 = 2, while 383 gives 1. The shift must be at least 1, and a negative result is
    // clamped to 0.
    const std::int64_t value = (sum + (std::int64_t{1} << (shift - 1))) >> shift;
    return static_cast<int>(value < 0 ? 0 : value > 255 ? 255 : value);
}

#if defined(OVIK_THREAD_SANITIZER)
// The scan below is work of one thread that ThreadSanitizer slows tenfold: its build scans
// every eighth level of the third channel (some 180 of the 1455 pixels found), the others
// every level.
constexpr std::uint32_t kThirdLevelStep = 8;
#else
constexpr std::uint32_t kThirdLevelStep = 1;
#endif

TEST(ColourStep, PixelsWhoseFixedPointSumsRoundWronglyGetTheTableEntry)
{
    const Table table(kTables[2]);
    ASSERT_NE(table.levels, nullptr);
    const ColourLevels& levels = *table.levels;
    ASSERT_TRUE(levels.linear.usable);
    // Every pixel of the table whose entry the per-level or the linear fixed-point sums alone
    // would round to another value.
    std::vector<std::uint8_t> hard;
    for (std::uint32_t index = 0; index < (1u << 24); ++index) {
        if ((index >> 16) % kThirdLevelStep != 0) {
            // Jumps to the last pixel of this third-channel level, so that the loop's increment
            // starts the next one. With a step of 8, index 0x010000 becomes 0x01FFFF and then
            // 0x020000.
            index |= 0xFFFF;
            continue;
        }
        const std::uint8_t pixel[3] = {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
                                       static_cast<std::uint8_t>(index >> 16)};
        const std::uint8_t* entry = table.entryOf(pixel);
        for (int r = 0; r < 3; ++r) {
            // Both sums are kept in 64 bits and rounded only once, at the end. The first adds one
            // stored term per channel; the second multiplies each level above linear.black,
            // limited to the channel's ceiling, by a coefficient, so levels at or below black add
            // nothing.
            std::int64_t perLevel = 0, linear = 0;
            for (int c = 0; c < 3; ++c) {
                perLevel += levels.fixed[c][pixel[c]][r];
                linear += std::int64_t{levels.linear.coefficient[r][c]} *
                          std::clamp(pixel[c] - levels.linear.black, 0, int{levels.linear.ceiling[c]});
            }
            // One misrounded output from either sum is enough, and the break keeps the pixel from
            // being added more than once.
            if (roundedFixed(perLevel, levels.shift) != entry[r] || roundedFixed(linear, levels.shift) != entry[r]) {
                hard.insert(hard.end(), pixel, pixel + 3);
                break;
            }
        }
    }
    // The size is in bytes, so this asks for at least 17 pixels: a full 16-pixel step made up of
    // hard pixels alone, and one more.
    ASSERT_GT(hard.size(), 3u * 16);
    std::vector<std::uint8_t> expected(hard.size());
    for (std::size_t i = 0; i < hard.size(); i += 3) std::memcpy(&expected[i], table.entryOf(&hard[i]), 3);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        std::vector<std::uint8_t> pixels = hard;
        // The identity tone leaves the table entry itself in the row, so a rounding error of one
        // cannot be hidden by the tone.
        way.run(pixels.data(), static_cast<std::uint32_t>(pixels.size() / 3), table, identityTone(), nullptr);
        EXPECT_EQ(pixels, expected);
    }
}

TEST(ColourStep, ATableThatIsNotItsLevelsIsReadAsItIs)
{
    const TableInputs& inputs = kTables[2];
    std::vector<std::uint8_t> entries(3u << 24);
    ASSERT_EQ(qImgFunc_9D0F8015(inputs.black, inputs.matrix.data(), inputs.wb1, inputs.wb2, inputs.saturation,
                                entries.data()), 0);
    const std::uint8_t pixel[3] = {10, 200, 77};
    std::uint8_t* entry = entries.data() + (std::size_t{77} << 16 | 200 << 8 | 10) * 3;
    // Flipping the lowest bit moves the value by exactly one and cannot overflow: 255 becomes 254
    // and 0 becomes 1. This single changed byte has to be enough for colourLevelsFor to refuse the
    // table.
    entry[1] ^= 1;
    EXPECT_EQ(colourLevelsFor(entries.data(), inputs.black, inputs.matrix.data(), inputs.wb1, inputs.wb2,
                              inputs.saturation), nullptr);
    std::uint8_t row[3] = {pixel[0], pixel[1], pixel[2]};
    colourRow(row, 1, entries.data(), identityTone());
    // Only the changed channel is compared. A result computed from the inputs instead of read from
    // the entries would differ here by one.
    EXPECT_EQ(row[1], entry[1]);
}

// A camera record with the 24-bit tables of a colour type built.
std::unique_ptr<Camera> colourCamera()
{
    auto camera = std::make_unique<Camera>();
    camera->type = 0x32000;
    camera->workerCount = 3;
    camera->tables.colourTable.allocate(3u << 24);
    camera->tables.toneB16.reset(new std::uint16_t[65536]);
    camera->tables.colourChanged = true;
    camera->scene = 21;
    // Runs last, once the type, the table storage and the change flag are in place. The frame
    // tests rely on it to fill colourLevels as well.
    rebuildColourTables(*camera, true);
    return camera;
}

FrameSlot randomSlot(std::uint32_t width, std::uint32_t height, bool statisticsWanted)
{
    FrameSlot slot;
    slot.width = width;
    slot.height = height;
    slot.bitsPerPixel = 24;
    slot.statisticsWanted = statisticsWanted;
    slot.buffer.allocate(strideOf(width, 24) * height);
    // The seed is the same on each call, so two slots of equal size start with identical bytes.
    // The comparisons of frames depend on this.
    std::mt19937 random(5);
    for (std::size_t i = 0; i < slot.buffer.size(); ++i) slot.buffer.data()[i] = static_cast<std::uint8_t>(random());
    return slot;
}

void expectSameFrames(const FrameSlot& slot, const FrameSlot& reference)
{
    // Checked first so that memcmp cannot read past the shorter buffer. A failure returns from
    // this helper only, and the calling test goes on.
    ASSERT_EQ(slot.buffer.size(), reference.buffer.size());
    EXPECT_EQ(std::memcmp(slot.buffer.data(), reference.buffer.data(), slot.buffer.size()), 0);
    EXPECT_EQ(slot.histogram, reference.histogram);
}

TEST(ColourStep, BothRoadsGiveTheFramesOfTheTable)
{
    auto camera = colourCamera();
    ASSERT_NE(camera->tables.colourLevels, nullptr);
    const auto levels = camera->tables.colourLevels;
    for (const bool statistics : {false, true})
        for (const std::uint32_t width : {1u, 331u, 1280u}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (statistics ? " with statistics" : ""));
            const std::uint32_t height = width == 1 ? 1 : 97;
            FrameSlot second = randomSlot(width, height, statistics);
            FrameSlot secondFromTable = randomSlot(width, height, statistics);
            FrameSlot first = randomSlot(width, height, false), firstFromTable = randomSlot(width, height, false);
            // The previous turn ended with colourLevels reset, so the terms are put back first.
            // The local shared pointer keeps them alive meanwhile.
            camera->tables.colourLevels = levels;
            lookUpColourOnTaskPool(*camera, second);
            lookUpColour24(*camera, first);
            camera->tables.colourLevels.reset();
            lookUpColourOnTaskPool(*camera, secondFromTable);
            lookUpColour24(*camera, firstFromTable);
            expectSameFrames(second, secondFromTable);
            expectSameFrames(first, firstFromTable);
        }
}

TEST(ColourStep, RowsTakenSideBySideGiveTheFrameAndHistogramOfOneRowAfterAnother)
{
    auto camera = colourCamera();
    for (const std::uint32_t height : {1u, 31u, 32u, 33u, 97u, 1000u}) {
        SCOPED_TRACE(testing::Message() << "height " << height);
        constexpr std::uint32_t width = 331;
        FrameSlot frame = randomSlot(width, height, false), expected = randomSlot(width, height, false);
        lookUpColour24(*camera, frame);
        const std::size_t stride = strideOf(width, 24);
        // The reference colours one row after another into a single histogram, adding 331 * 3 =
        // 993 counts a row, or 31776 for 32 rows. Bytes beyond the width stay untouched, and since
        // whole buffers are compared, lookUpColour24 must leave them alone too.
        for (std::uint32_t y = 0; y < height; ++y)
            colourRow(expected.buffer.data() + stride * y, width, *camera->tables.colourLevels,
                      camera->tables.toneB8.data(), expected.histogram.data());
        expectSameFrames(frame, expected);
    }
}

}  // namespace
}  // namespace qcam
