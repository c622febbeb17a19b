/*
 * Checks the 8-bit and 16-bit Bayer decoders: which arguments they refuse, how well they recover
 * known colours, how they treat frames of odd sides and whether parallel decodes agree. Most tests
 * paint a KitImage, turn it into raw samples with mosaic, decode those and compare the result with
 * the painted colours or with a second decode. Refusal tests prefill the output with a marker
 * value to show that nothing was written. GuardedBuffer places raw frames directly before an
 * unreadable page to expose reads past their end.
 */
#include "KitImages.h"

#include <zel/bayer.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

using namespace zel;

const eBayerMatrix kPatterns[] = {BayerMatrixRGGB, BayerMatrixGBRG, BayerMatrixGRBG, BayerMatrixBGGR};
// The methods the decoders must accept. Value 5 is not among them: the refusal test below expects
// it to be reported as unsupported.
const eBayer2RGBMethod kMethods[] = {Bayer2RGBNearest,    Bayer2RGBSimple, Bayer2RGBBilinear, Bayer2RGBHQLinear,
                                     Bayer2RGBDownsample, Bayer2RGBVNG,    Bayer2RGBAHD};

TEST(BayerDecoding, RefusedMethodsAndPatternsLeaveTheOutputUntouched)
{
    struct Case {
        int pattern, method;
        eReturnCode expected;
    };
    // The pairs fix the order of the checks as well as the codes. Pattern 511 with method 5
    // reports the method, while 511 with method 0 reports the pattern, so the method has to be
    // judged first. Method 5 is known but unsupported, whereas 8 and -1 are invalid.
    const Case cases[] = {
        {BayerMatrixRGGB, 5, ReturnUnsupportedMethod}, {511, 5, ReturnUnsupportedMethod},
        {BayerMatrixBGGR, 8, ReturnInvalidMethod},     {516, 8, ReturnInvalidMethod},
        {BayerMatrixGRBG, -1, ReturnInvalidMethod},    {511, 0, ReturnInvalidBayerMatrix},
        {516, 0, ReturnInvalidBayerMatrix},            {0, 2, ReturnInvalidBayerMatrix},
    };
    const int w = 16, h = 12;
    std::vector<std::uint8_t> raw(w * h, 77);
    std::vector<std::uint16_t> raw16(w * h, 77);
    for (const Case& c : cases) {
        // Fresh outputs for each case, filled with a marker that differs from the raw value 77, so
        // a write made before the refusal shows up in the comparisons below.
        std::vector<std::uint8_t> rgb(3 * w * h, 0xAB);
        std::vector<std::uint16_t> rgb16(3 * w * h, 0xABCD);
        EXPECT_EQ(ImageBayerDecoding8bit(raw.data(), rgb.data(), w, h, eBayerMatrix(c.pattern),
                                         eBayer2RGBMethod(c.method)),
                  c.expected)
            << "pattern " << c.pattern << " method " << c.method;
        EXPECT_EQ(ImageBayerDecoding16bit(raw16.data(), rgb16.data(), w, h, eBayerMatrix(c.pattern),
                                          eBayer2RGBMethod(c.method), 12),
                  c.expected)
            << "pattern " << c.pattern << " method " << c.method;
        EXPECT_EQ(rgb, std::vector<std::uint8_t>(3 * w * h, 0xAB));
        EXPECT_EQ(rgb16, std::vector<std::uint16_t>(3 * w * h, 0xABCD));
    }
}

// Sides below 8 (libdc1394 addresses borders with fixed offsets) or above 65536 are refused
// for both sample widths, the output untouched.
TEST(BayerDecoding, SidesOutsideEightTo65536AreRefused)
{
    // Each pair breaks one limit while the other side stays at the valid 8, so a check that looks
    // at only one side fails. The pair with 0 makes empty vectors, for which only the return code
    // says anything.
    const std::pair<unsigned long, unsigned long> sides[] = {{7, 8}, {8, 7}, {0, 8}, {65537, 8}, {8, 65537}};
    for (const auto& [w, h] : sides) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        std::vector<std::uint8_t> raw(w * h, 77), rgb(3 * w * h, 0xAB);
        std::vector<std::uint16_t> raw16(w * h, 77), rgb16(3 * w * h, 0xABCD);
        EXPECT_EQ(ImageBayerDecoding8bit(raw.data(), rgb.data(), w, h, BayerMatrixRGGB, Bayer2RGBBilinear),
                  ReturnFailure);
        EXPECT_EQ(ImageBayerDecoding16bit(raw16.data(), rgb16.data(), w, h, BayerMatrixRGGB, Bayer2RGBBilinear, 12),
                  ReturnFailure);
        EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t v) { return v == 0xAB; }));
        EXPECT_TRUE(std::all_of(rgb16.begin(), rgb16.end(), [](std::uint16_t v) { return v == 0xABCD; }));
    }
    // The smallest accepted frame shows that the lower limit includes 8 itself.
    std::vector<std::uint8_t> raw(8 * 8, 77), rgb(3 * 8 * 8);
    EXPECT_EQ(ImageBayerDecoding8bit(raw.data(), rgb.data(), 8, 8, BayerMatrixRGGB, Bayer2RGBBilinear), ReturnSuccess);
}

// A scene of eight colour patches, seen through each colour-filter pattern and demosaiced by
// each method, comes back with its patches' colours.
TEST(BayerDecoding, EveryPatternAndMethodRecoversColourPatches)
{
    const Rgb patches[8] = {{200, 30, 30},   {30, 200, 30},  {30, 30, 200},  {128, 128, 128},
                            {220, 200, 40},  {40, 180, 200}, {190, 40, 170}, {240, 240, 240}};
    // Patches form a grid of 4 by 2, so the scene is 96 x 48. Pixel (50, 30) lies in patch (30 /
    // 24) * 4 + 50 / 24 = 6, which is {190, 40, 170}. The side is even, so no 2 x 2 filter cell
    // straddles two patches.
    const int side = 24;
    KitImage scene(4 * side, 2 * side);
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x) {
            const Rgb& c = patches[(y / side) * 4 + x / side];
            scene.setPixel(x, y, {c.r, c.g, c.b});
        }
    // Interpolation mixes neighbouring patches near their edges, so only the inner 16 x 16 pixels
    // of each patch, offsets 4 to 19, are judged. There each sample may be off by at most 6.
    const int margin = 4, tolerance = 6;
    for (eBayerMatrix pattern : kPatterns) {
        const std::vector<std::uint8_t> raw = mosaic(scene, pattern);
        for (eBayer2RGBMethod method : kMethods) {
            std::vector<std::uint8_t> rgb(3 * scene.width * scene.height);
            ASSERT_EQ(ImageBayerDecoding8bit(raw.data(), rgb.data(), scene.width, scene.height, pattern, method),
                      ReturnSuccess);
            // Keeping the largest error and checking it once gives one message for each pattern
            // and method instead of one for each pixel.
            int worst = 0;
            for (int y = 0; y < scene.height; ++y)
                for (int x = 0; x < scene.width; ++x) {
                    if (x % side < margin || x % side >= side - margin || y % side < margin ||
                        y % side >= side - margin)
                        continue;
                    const std::uint8_t* out = &rgb[3 * (y * scene.width + x)];
                    const Rgb& c = patches[(y / side) * 4 + x / side];
                    // The bytes are promoted to int before the subtraction, so a sample below its
                    // target gives a negative difference that abs can handle.
                    worst = std::max({worst, std::abs(out[0] - c.r), std::abs(out[1] - c.g),
                                      std::abs(out[2] - c.b)});
                }
            EXPECT_LE(worst, tolerance) << "pattern " << pattern << " method " << method;
        }
    }
}

TEST(BayerDecoding, DownsampleFillsTheWholeFrame)
{
    // Left half red, right half blue: a half-size result left at the start of the buffer
    // would show blue in the left half of the lower rows.
    KitImage scene(32, 16);
    // The colour changes at x = 16, an even column, so each 2 x 2 cell sees a single colour and
    // the expected values stay exact up to the edge.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            scene.setPixel(x, y, x < 16 ? std::initializer_list<int>{220, 20, 20} : std::initializer_list<int>{20, 20, 220});
    const std::vector<std::uint8_t> raw = mosaic(scene, BayerMatrixGRBG);
    std::vector<std::uint8_t> rgb(3 * 32 * 16, 0);
    ASSERT_EQ(ImageBayerDecoding8bit(raw.data(), rgb.data(), 32, 16, BayerMatrixGRBG, Bayer2RGBDownsample),
              ReturnSuccess);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::uint8_t* out = &rgb[3 * (y * 32 + x)];
            const int expectedRed = x < 16 ? 220 : 20;
            EXPECT_NEAR(out[0], expectedRed, 2) << x << "," << y;
            // Red and blue add up to 240 in both halves: 220 and 20 on the left, 20 and 220 on the
            // right. One expected value therefore serves both samples.
            EXPECT_NEAR(out[2], 240 - expectedRed, 2) << x << "," << y;
        }
}

TEST(BayerDecoding, SixteenBitSamplesKeepTheirColours)
{
    KitImage scene(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            scene.setPixel(x, y, {200, 100, 50});
    const std::vector<std::uint8_t> raw8 = mosaic(scene, BayerMatrixBGGR);
    std::vector<std::uint16_t> raw(raw8.begin(), raw8.end());
    // Multiplying by 16 moves 8-bit samples into the 12-bit range: 200 becomes 3200, and even 255
    // gives 4080, below the limit of 4095.
    for (auto& v : raw)
        v = static_cast<std::uint16_t>(v * 16); // 12 significant bits
    for (eBayer2RGBMethod method : kMethods) {
        std::vector<std::uint16_t> rgb(3 * 16 * 16);
        ASSERT_EQ(ImageBayerDecoding16bit(raw.data(), rgb.data(), 16, 16, BayerMatrixBGGR, method, 12),
                  ReturnSuccess);
        // The scene is one flat colour, so a single pixel away from the borders is enough. The
        // tolerance of 16 equals one step of the 8-bit source.
        const std::uint16_t* centre = &rgb[3 * (8 * 16 + 8)];
        EXPECT_NEAR(centre[0], 3200, 16) << "method " << method;
        EXPECT_NEAR(centre[1], 1600, 16) << "method " << method;
        EXPECT_NEAR(centre[2], 800, 16) << "method " << method;
    }
}

// A buffer of exactly `count` samples whose last byte is followed by an unreadable page, so
// a read past its end faults even in code that AddressSanitizer does not see (libdc1394).
template <typename Sample>
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t count) : count(count)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Rounds the samples up to whole pages and adds one page as the guard. With 4096-byte
        // pages, 88 one-byte samples need 4096 + 4096 = 8192 bytes.
        mappedBytes = (count * sizeof(Sample) + page - 1) / page * page + page;
        mapping = static_cast<unsigned char*>(
            mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // A failed mapping is MAP_FAILED, not null. The constructor only records it, and the test
        // has to ask valid() before it uses data().
        if (mapping != MAP_FAILED)
            mprotect(mapping + mappedBytes - page, page, PROT_NONE);
    }
    ~GuardedBuffer()
    {
        if (mapping != MAP_FAILED)
            munmap(mapping, mappedBytes);
    }
    // The object owns its mapping, and a copy would unmap the same pages a second time.
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    bool valid() const { return mapping != MAP_FAILED; }
    Sample* data()
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Counts back from the start of the guard page, so the slack lies before the samples and
        // not after them. In the 8192-byte example 88 bytes start at offset 4008 and end at 4095.
        // The guard page is page-aligned, and stepping back by whole samples keeps the alignment
        // that 16-bit data needs. Must not be called when the mapping failed.
        return reinterpret_cast<Sample*>(mapping + mappedBytes - page) - count;
    }

private:
    std::size_t count;
    std::size_t mappedBytes = 0;
    // Starting from MAP_FAILED rather than null keeps valid() and the destructor on a single test
    // for "nothing mapped".
    unsigned char* mapping = static_cast<unsigned char*>(MAP_FAILED);
};

// Raw frames of odd sides, as a region of interest or a snapshot delivers them, in buffers of
// exactly width x height samples: no method reads past them.
TEST(BayerDecoding, OddSidesReadNoSampleBeyondTheFrame)
{
    // Odd width, odd height, both at once, and a larger frame with both sides odd, where the
    // samples span many pages.
    const std::pair<int, int> sides[] = {{11, 8}, {8, 11}, {13, 9}, {641, 481}};
    for (const auto& [w, h] : sides)
        for (eBayer2RGBMethod method : kMethods) {
            SCOPED_TRACE(::testing::Message() << w << " x " << h << ", method " << method);
            GuardedBuffer<std::uint8_t> raw(static_cast<std::size_t>(w) * h);
            GuardedBuffer<std::uint16_t> raw16(static_cast<std::size_t>(w) * h);
            ASSERT_TRUE(raw.valid() && raw16.valid());
            // The content is flat because the colours do not matter here: a read past the end
            // faults at the guard page. The value 900 fits the 12 bits passed to the decoder.
            std::fill_n(raw.data(), w * h, 90);
            std::fill_n(raw16.data(), w * h, 900);
            std::vector<std::uint8_t> rgb(3 * w * h);
            std::vector<std::uint16_t> rgb16(3 * w * h);
            EXPECT_EQ(ImageBayerDecoding8bit(raw.data(), rgb.data(), w, h, BayerMatrixGRBG, method), ReturnSuccess);
            EXPECT_EQ(ImageBayerDecoding16bit(raw16.data(), rgb16.data(), w, h, BayerMatrixGRBG, method, 12),
                      ReturnSuccess);
        }
}

// Downsampling a frame of odd sides: the even part as a frame of its own would give it, and
// the last cells repeated over the odd column and row.
TEST(BayerDecoding, DownsampleOfOddSidesRepeatsTheLastCells)
{
    // The fixed seed gives the same scene on each run. Random content makes neighbouring cells
    // differ, so a result taken from the wrong cell is noticed.
    std::mt19937 random(11);
    KitImage scene(11, 9);
    scene.randomise(random);
    const std::vector<std::uint8_t> raw = mosaic(scene, BayerMatrixRGGB);
    std::vector<std::uint8_t> evenRaw(10 * 8);
    // Drops the last sample of each row and the whole last row. Cutting at the far ends keeps the
    // filter pattern in phase, so both frames can be decoded as RGGB.
    for (int y = 0; y < 8; ++y)
        std::copy_n(&raw[y * 11], 10, &evenRaw[y * 10]);
    std::vector<std::uint8_t> odd(3 * 11 * 9), even(3 * 10 * 8);
    ASSERT_EQ(ImageBayerDecoding8bit(raw.data(), odd.data(), 11, 9, BayerMatrixRGGB, Bayer2RGBDownsample),
              ReturnSuccess);
    ASSERT_EQ(ImageBayerDecoding8bit(evenRaw.data(), even.data(), 10, 8, BayerMatrixRGGB, Bayer2RGBDownsample),
              ReturnSuccess);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(odd[3 * (y * 11 + x) + c], even[3 * (std::min(y, 7) * 10 + std::min(x, 9)) + c])
                    << x << "," << y << " sample " << c;
}

// AHD builds its tables on first use; decodes started at once on several threads must all see
// complete tables.
TEST(BayerDecoding, ConcurrentAhdDecodesAgree)
{
    std::mt19937 random(7);
    KitImage scene(64, 48);
    scene.randomise(random);
    const std::vector<std::uint8_t> raw = mosaic(scene, BayerMatrixRGGB);
    // All result buffers exist before the first thread starts, because the threads hold references
    // to them and a growing vector would move them. Each thread writes its own buffer and shares
    // only the raw frame, which is read.
    std::vector<std::vector<std::uint8_t>> results(4, std::vector<std::uint8_t>(3 * 64 * 48));
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&raw, &result] {
            ImageBayerDecoding8bit(raw.data(), result.data(), 64, 48, BayerMatrixRGGB, Bayer2RGBAHD);
        });
    // Joining comes before the comparison, so that no buffer is read while it is still being
    // written. A std::thread destroyed while joinable would also end the program.
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, results[0]);
}

} // namespace
