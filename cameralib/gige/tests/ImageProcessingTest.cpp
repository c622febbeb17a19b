// The image steps against references written out from their definitions.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ImageProcessing.h"
#include "ProcessingReference.h"

using namespace yrgige;
using namespace gigetest;

// Checks the image steps on small inputs, mostly in two ways: against a second implementation from
// ProcessingReference.h, and against numbers written out by hand. The literals matter because a
// mistake shared by a step and its reference would pass the first comparison. The steps are plain
// functions that write into a buffer of the caller, so the tests depend on no order among
// themselves. Several outputs are prefilled with a marker value to expose bytes that a step leaves
// unwritten.
TEST(ImageSteps, ContrastTableEntries)
{
    // Brightness 1.0 doubles an entry, 100 to 200, and 200 stops at 255 instead of wrapping from
    // 400. Both settings at 0 leave 77 as it is.
    const struct {
        float brightness, contrast;
        int entry, value;
    } cases[] = {
        {1.0F, 0.0F, 200, 255}, {1.0F, 0.0F, 100, 200}, {0.0F, 0.0F, 77, 77},  {0.0F, 1.0F, 0, 0},
        {0.0F, 1.0F, 200, 255}, {0.0F, 1.0F, 128, 129}, {-0.5F, 0.0F, 101, 51}, {0.0F, -0.94F, 255, 134},
    };
    for (const auto& c : cases) {
        uint8_t table[256];
        buildContrastTable(c.brightness, c.contrast, table);
        EXPECT_EQ(table[c.entry], c.value) << c.brightness << " " << c.contrast << " entry " << c.entry;
        EXPECT_EQ(std::vector<uint8_t>(table, table + 256), referenceContrastTable(c.brightness, c.contrast));
    }
    uint8_t identity[256];
    buildContrastTable(0.0F, 0.0F, identity);
    EXPECT_TRUE(isIdentityTable(identity));
}

TEST(ImageSteps, GammaTableEntries)
{
    uint8_t table[256];
    buildGammaTable(table);
    // Black is lifted to 10 while white stays at 255, so this table is not an identity at its dark
    // end.
    EXPECT_EQ(table[0], 10);
    EXPECT_EQ(table[1], 17);
    EXPECT_EQ(table[128], 179);
    EXPECT_EQ(table[255], 255);
    EXPECT_EQ(std::vector<uint8_t>(table, table + 256), referenceGammaTable());
}

TEST(ImageSteps, DemosaicingOfEveryPhaseMatchesTheReference)
{
    // A fixed seed gives the same mosaics on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const struct {
        BayerPhase phase;
        const char* name;
    } phases[] = {{BayerPhase::RGGB, "RGGB"}, {BayerPhase::GRBG, "GRBG"}, {BayerPhase::GBRG, "GBRG"},
                  {BayerPhase::BGGR, "BGGR"}};
    // The sizes include odd widths and a 3 x 3 image, where a single pixel has all eight
    // neighbours and the rest lie on the border.
    for (const auto& [w, h] : {std::pair{16, 12}, std::pair{3, 3}, std::pair{37, 10}, std::pair{128, 66}}) {
        std::vector<uint8_t> mosaic(size_t(w) * h);
        for (uint8_t& v : mosaic)
            v = uint8_t(random());
        for (const auto& p : phases) {
            std::vector<uint8_t> out(mosaic.size() * 3, 0xCD);
            demosaic(mosaic.data(), out.data(), w, h, p.phase);
            EXPECT_EQ(out, referenceDemosaic(mosaic, w, h, p.name)) << p.name << " " << w << "x" << h;
        }
    }
}

TEST(ImageSteps, RedSitesOfEachPhaseComeOutRed)
{
    // A mosaic of a flat red scene: 200 at red sites, 0 elsewhere.
    const int w = 8;
    const int h = 6;
    for (const char* name : {"RGGB", "GRBG", "GBRG", "BGGR"}) {
        std::vector<uint8_t> mosaic(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mosaic[size_t(y) * w + x] = phaseColour(name, x, y) == 'R' ? 200 : 0;
        std::vector<uint8_t> out(mosaic.size() * 3);
        // The last arm takes whatever the others don't, so a name added to the list above needs
        // its own arm or it runs as BGGR.
        const BayerPhase phase = std::string(name) == "RGGB"   ? BayerPhase::RGGB
                                 : std::string(name) == "GRBG" ? BayerPhase::GRBG
                                 : std::string(name) == "GBRG" ? BayerPhase::GBRG
                                                               : BayerPhase::BGGR;
        demosaic(mosaic.data(), out.data(), w, h, phase);
        for (size_t i = 0; i < out.size(); i += 3) {
            EXPECT_EQ(out[i], 0) << name << " blue at " << i / 3;
            EXPECT_EQ(out[i + 1], 0) << name << " green at " << i / 3;
            // Half of the scene's 200 is enough, which leaves the interpolation of red open; blue
            // and green must be exactly 0, so a mixed-up phase shows at once.
            EXPECT_GE(out[i + 2], 100) << name << " red at " << i / 3;
        }
    }
}

TEST(ImageSteps, GreyToThreeTurnsTheFrameUpsideDown)
{
    const std::vector<uint8_t> grey = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> out(18);
    greyToThree(grey.data(), out.data(), 3, 2);
    EXPECT_EQ(out, referenceGreyToThree(grey, 3, 2));
    // The second row, 4 5 6, comes first, with each grey value repeated for the three channels.
    EXPECT_EQ(out, (std::vector<uint8_t>{4, 4, 4, 5, 5, 5, 6, 6, 6, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
}

TEST(ImageSteps, SoftwareMirrorModes)
{
    // 4 x 3: row r holds 10 r + column.
    const std::vector<uint8_t> in = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23};
    // Mode 7 gives the same result as mode 1, and mode 3 is the result of mode 2 with its rows in
    // reverse order.
    const struct {
        int mode;
        std::vector<uint8_t> out;
    } cases[] = {
        {0, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}},
        {1, {20, 21, 22, 23, 10, 11, 12, 13, 0, 1, 2, 3}},
        {7, {20, 21, 22, 23, 10, 11, 12, 13, 0, 1, 2, 3}},
        // Pixel i takes source pixel 4 - i; pixel 0 the pixel below source pixel 0 (in the
        // last row the row's own first pixel).
        {2, {10, 3, 2, 1, 20, 13, 12, 11, 20, 23, 22, 21}},
        {3, {20, 23, 22, 21, 20, 13, 12, 11, 10, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        // 0xEE does not occur in the input, so a pixel left unwritten fails the comparison.
        std::vector<uint8_t> out(in.size(), 0xEE);
        softwareMirror(in.data(), out.data(), 4, 3, c.mode);
        EXPECT_EQ(out, c.out) << "mode " << c.mode;
    }
}
