/*
 * Pins the per-model tables: raw frame framing, buffer sizes, accepted binnings and depths, black
 * levels, demosaic modes and colour matrices. The framing rows run as a parameterized test, one
 * case a row; the other tables are checked by direct calls with a type code. Types without an
 * entry are covered too, because callers get a fallback for them: empty framing, a fixed buffer
 * size or an identity matrix.
 */
#include <gtest/gtest.h>

#include <qCam/CooledProtocol.h>
#include <qCam/ModelTables.h>

namespace qcam {
namespace {

// One row: the arguments of rawFraming from type to live, then the framing expected for them.
struct FramingCase {
    qCamType type;
    // Left empty in rows whose expected framing must come out without an output size.
    FrameSize output;
    std::uint8_t mode;
    std::uint8_t depth;
    bool live;
    FrameSize raw;
    // Extra data around the image. Where a marker is expected, head is at least its length: equal
    // in most rows, but 5 for the 4-byte marker of 0x40500. A head can also stand without a
    // marker, as the 928 of 0x10000 does.
    std::uint32_t head, tail;
    std::vector<std::uint8_t> marker;
};

class RawFramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(RawFramingTest, MatchesTheListedGeometry)
{
    const FramingCase& c = GetParam();
    const RawFraming framing = rawFraming(c.type, c.output, c.mode, c.depth, c.live);
    EXPECT_EQ(framing.image.width, c.raw.width);
    EXPECT_EQ(framing.image.height, c.raw.height);
    EXPECT_EQ(framing.head, c.head);
    EXPECT_EQ(framing.tail, c.tail);
    // The marker is a pointer and a length, so it is copied into a vector to compare contents;
    // length 0 gives an empty vector, which matches {}.
    EXPECT_EQ(std::vector<std::uint8_t>(framing.marker, framing.marker + framing.markerLength), c.marker);
}

// Some neighbouring rows isolate one argument. The first two differ only in depth, and head goes
// from 928 to 832: 1080 x 788 + 928 = 851968 and 1080 x 788 x 2 + 832 = 1702912 are both multiples
// of 512. The two 0x80500 rows differ only in live, which takes the tail from 16384 to 0. Cases
// are named by index, so a row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Rows, RawFramingTest,
    ::testing::Values(
        FramingCase{0x10000, {1024, 768}, 10, 10, true, {1080, 788}, 928, 0, {}},
        FramingCase{0x10000, {1024, 768}, 10, 20, true, {1080, 788}, 832, 0, {}},
        FramingCase{0x10500, {1280, 960}, 10, 20, true, {2660, 985}, 632, 0, {}},
        FramingCase{0x20300, {1932, 1452}, 10, 20, true, {2048, 1500}, 2068, 1004, {}},
        FramingCase{0x20600, {1500, 1000}, 10, 20, true, {1664, 1015}, 2240, 64, {}},
        FramingCase{0x20800, {1663, 1252}, 10, 20, true, {1792, 1287}, 0, 512, {}},
        FramingCase{0x31200, {}, 20, 10, true, {2088, 1524}, 4, 0, {0xEE, 0x11, 0xDD, 0x22}},
        FramingCase{0x31200, {}, 21, 20, true, {1392, 1020}, 4, 0, {0xEE, 0x11, 0xDD, 0x22}},
        FramingCase{0x40500, {1280, 960}, 10, 10, true, {1280, 960}, 5, 0, {0xAA, 0x11, 0xCC, 0xEE}},
        FramingCase{0x50101, {680, 512}, 10, 10, true, {1432, 262}, 5, 112, {0x55, 0x44, 0x33, 0x22, 0x11}},
        FramingCase{0x50601, {917, 734}, 10, 20, true, {2820, 741}, 5, 216, {0x55, 0x44, 0x33, 0x22, 0x11}},
        FramingCase{0x60100, {}, 10, 10, true, {2820, 1846}, 4, 292, {0xFF, 0x01, 0xFF, 0x01}},
        FramingCase{0x60800, {1792, 1287}, 10, 20, true, {3584, 1287}, 0, 15360, {}},
        FramingCase{0x70000, {720, 492}, 10, 20, true, {720, 492}, 0, 12416, {}},
        FramingCase{0x80500, {1280, 960}, 10, 10, false, {1280, 960}, 0, 16384, {}},
        FramingCase{0x80500, {1280, 960}, 10, 10, true, {1280, 960}, 0, 0, {}},
        FramingCase{0x81400, {4352, 3280}, 10, 10, true, {4352, 3280}, 4, 4092, {0xFF, 0x01, 0xFF, 0x01}},
        FramingCase{0x90600, {1375, 1100}, 10, 20, true, {2860, 556}, 5, 224, {0x55, 0x44, 0x33, 0x22, 0x11}},
        FramingCase{0xB1600, {}, 21, 10, true, {2160, 1180}, 4, 0, {0xEE, 0x11, 0xDD, 0x22}},
        FramingCase{0x123456, {}, 10, 10, true, {0, 0}, 0, 0, {}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ModelTables, FrameBuffersHoldEveryFinishedFrame)
{
    // 5106240 is 1080 x 788 x 6: the raw size listed for 0x10000, at 48 bits a pixel.
    EXPECT_EQ(frameBufferSize(0x10000), 5106240u);
    EXPECT_EQ(frameBufferSize(0x30100), 3932160u);
    // A 16-bit colour frame of 0x40100 is demosaiced to 48 bits: 1280 x 960 x 6 bytes,
    // twice the listed 3686400.
    EXPECT_EQ(frameBufferSize(0x40100), 7372800u);
    EXPECT_EQ(frameBufferSize(0x12345), 120000000u);
    // The buffer must hold the deepest finished frame of each binning: 16 bits for monochrome, 48
    // for colour with 16-bit support, otherwise 24. A new type whose table entry is too small
    // fails here once it is added to this list.
    for (qCamType type : {0x10000u, 0x10500u, 0x20104u, 0x20610u, 0x40100u, 0x50100u, 0x50900u, 0x60800u, 0x80600u}) {
        for (std::uint8_t b = 1; b <= 4; ++b) {
            FrameSize size;
            // A refused binning has no output size to check, so it is skipped rather than failed.
            if (!defaultOutputSize(type, b, b, size)) continue;
            const std::uint32_t bits = isMonochrome(type) ? 16 : (supportsDepth16(type) ? 48 : 24);
            EXPECT_GE(frameBufferSize(type), paddedFrameBytes(size.width, size.height, bits)) << std::hex << type;
        }
    }
}

TEST(ModelTables, BinningsDepthsAndLevels)
{
    EXPECT_FALSE(binningAccepted(0x20610, 2, 2));  // listed size, not an accepted binning
    EXPECT_TRUE(binningAccepted(0x20611, 4, 4));
    EXPECT_FALSE(binningAccepted(0x20611, 2, 1));
    EXPECT_TRUE(binningAccepted(0x50601, 3, 3));
    EXPECT_FALSE(depthAccepted(0x20100, 10));
    EXPECT_FALSE(depthAccepted(0x60800, 10));
    EXPECT_FALSE(depthAccepted(0x40300, 20));
    EXPECT_TRUE(depthAccepted(0x10000, 10) && depthAccepted(0x10000, 20));
    // The flag doubles the level for this type, from 15 to 30.
    EXPECT_EQ(blackLevel(0x10110, false), 15);
    EXPECT_EQ(blackLevel(0x10110, true), 30);
    // Frame size and depth both choose the mode: at depth 10 the small frame gives 0 and the large
    // one 40, while the large one at depth 20 gives 30.
    EXPECT_EQ(demosaicMode(0x10300, 10, {640, 480}), 0);
    EXPECT_EQ(demosaicMode(0x10300, 10, {2048, 1536}), 40);
    EXPECT_EQ(demosaicMode(0x10300, 20, {2048, 1536}), 30);
    EXPECT_TRUE(isMonochrome(0x40501));
    EXPECT_FALSE(isMonochrome(0x30601));  // colour, although it has no mosaic
    FrameSize size{7, 7};
    EXPECT_TRUE(defaultOutputSize(0x20800, 3, 3, size));
    EXPECT_EQ(size, (FrameSize{1108, 834}));
    // True does not promise a usable size: 0x31200 accepts the binning yet reports 0 x 0,
    // overwriting the 1108 x 834 left by the call before.
    EXPECT_TRUE(defaultOutputSize(0x31200, 1, 1, size));
    EXPECT_EQ(size, (FrameSize{0, 0}));
}

TEST(ModelTables, ColourMatricesBySceneCode)
{
    const std::array<double, 9> standard10110{2.16961, -0.3274, -0.14648, -0.26375, 1.55354,
                                              -0.51154, 0.06617, -0.432, 1.87374};
    // Doubles are compared exactly, so the table must hold these very literals; a matrix computed
    // at run time could differ in the last bit.
    EXPECT_EQ(colourMatrix(0x10110, 10), standard10110);
    EXPECT_EQ(colourMatrix(0x20104, 10), standard10110);
    EXPECT_EQ(colourMatrix(0x31200, 31), (std::array<double, 9>{1.52565, -0.06583, -0.06929, -0.14719, 1.08292,
                                                                 -0.10001, 0.0697, -0.44103, 1.30397}));
    const std::array<double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The fallback depends on type and scene code together: 0x10110 has a matrix for code 10 but
    // gets the identity for 100.
    EXPECT_EQ(colourMatrix(0x10110, 100), identity);
    EXPECT_EQ(colourMatrix(0x30600, 30), identity);
    EXPECT_EQ(colourMatrix(0x40101, 10), identity);
    EXPECT_EQ(colourMatrix(0x12345, 10), identity);
}

}  // namespace
}  // namespace qcam
