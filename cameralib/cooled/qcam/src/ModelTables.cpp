/*
 * Answers by type code what a camera's images look like: output and raw sizes, accepted binnings
 * and depths, default processing values, colour matrices, and the bytes around the image in a raw
 * transfer. The facts sit in three constant tables, scanned from the top, so the first matching
 * row wins. rawFraming builds on rawImageSize, and frameBufferSize on both the model and raw
 * tables, so a changed raw row can alter framing and buffer size together. A code without a model
 * row gets a fallback instead of an error. The functions keep no state.
 */
#include <qCam/ModelTables.h>

#include <algorithm>
#include <cmath>

#include <qCam/CooledProtocol.h>

#include "TypeCodes.h"

namespace qcam {

namespace {

// In bytes, for a type without a row. It is as large as the largest size listed in kModels, so an
// unknown camera gets no smaller a buffer than a known one.
constexpr std::uint32_t kUnknownFrameBufferSize = 120000000;

// Accepted symmetric binnings, one bit per factor.
enum : std::uint8_t { B1 = 1, B2 = 2, B3 = 4, B4 = 8 };

// One row per type. Initialisers left out at the end of an array become zero, which the lookups
// read as "no size listed" or as a zero byte.
struct ModelRow {
    qCamType type;
    // Set for each row and not to be derived from the code's last digit: 0x40110 is monochrome
    // here, 0x30601 is not.
    bool monochrome;
    // A lower bound in bytes: frameBufferSize raises it when the type's largest finished frame
    // needs more.
    std::uint32_t frameBufferSize;
    // Default output size for binning 1 to 4; with `anyBinning` the first applies to all.
    FrameSize sizes[4];
    // Affects defaultOutputSize only. Which binnings are accepted still comes from the bits in
    // binnings.
    bool anyBinning;
    std::uint8_t binnings;
    // Picked by depth code: the second value for kDepth16, the first for any other code.
    std::uint8_t demosaic8, demosaic16;
    std::uint8_t black, blackCompensated;
    std::uint8_t fineTune[10];
};

// Holds the place of a binning without a size, so that the next size keeps its index: 340 x 256 of
// 0x20100 must stay at index 3 to be found for binning 4.
constexpr FrameSize kNone{};

// clang-format off
constexpr ModelRow kModels[] = {
    {0x10000, false, 5106240, {{1024, 768}}, true, B1, 0, 0, 15, 30, {}},
    {0x10001, true, 2553120, {{1024, 768}}, true, B1, 0, 0, 15, 30, {}},
    {0x10100, false, 9046800, {{1360, 1024}}, true, B1, 0, 0, 15, 30, {}},
    {0x10101, true, 4523400, {{1360, 1024}}, true, B1, 0, 0, 15, 30, {}},
    {0x10110, false, 9046800, {{1360, 1024}}, true, B1, 30, 40, 15, 30, {0, 0, 0x70}},
    {0x10111, true, 4523400, {{1360, 1024}}, true, B1, 0, 0, 15, 30, {0, 0, 0x70}},
    {0x10300, false, 20030400, {{2048, 1536}}, true, B1, 40, 30, 15, 30, {0, 0, 0x72}},
    {0x10500, false, 31441200, {{2560, 1920}}, true, B1, 10, 20, 15, 30, {0, 0, 0x80}},
    {0x20000, true, 1430400, {{500, 582}, {250, 291}}, false, B1 | B2, 0, 0, 0, 0, {}},
    {0x20100, true, 4523400, {{1360, 1024}, {680, 512}, kNone, {340, 256}}, false, B1 | B2 | B4, 0, 0, 0, 0, {}},
    {0x20104, false, 9046800, {{1360, 1024}, {680, 512}, kNone, {340, 256}}, false, B1 | B2 | B4, 20, 20, 0, 0, {}},
    {0x20105, true, 4523400, {{1360, 1024}, {680, 512}, kNone, {340, 256}}, false, B1 | B2 | B4, 0, 0, 0, 0, {}},
    {0x20108, true, 4523400, {{1360, 1024}, {680, 512}, kNone, {340, 256}}, false, B1 | B2 | B4, 0, 0, 0, 0, {}},
    {0x20300, true, 9216000, {{1932, 1452}, {966, 726}, kNone, {483, 363}}, false, B1 | B2 | B4, 0, 0, 0, 0, {}},
    {0x20400, true, 13128192, {{2048, 2048}, {1024, 1024}, kNone, {512, 512}}, false, B1 | B2 | B4, 0, 0, 0, 0, {}},
    {0x20600, false, 40535040, {{3000, 2000}, {1500, 1000}, kNone, {750, 500}}, false, B1 | B2 | B4, 0, 0, 0, 0, {}},
    {0x20610, false, 41287680, {{2750, 2200}, {1375, 1100}, kNone, {687, 550}}, false, B1, 40, 40, 2, 2, {}},
    {0x20611, true, 20643840, {{2750, 2200}, {1375, 1100}, kNone, {687, 550}}, false, B1 | B2 | B4, 0, 0, 0, 0, {}},
    {0x20800, true, 27675648, {{3326, 2504}, {1663, 1252}, {1108, 834}, {831, 626}}, false, B1 | B2 | B3 | B4, 0, 0, 0, 0, {}},
    {0x20804, true, 27675648, {{3326, 2504}, {1663, 1252}, kNone, {831, 626}}, false, B1 | B2 | B4, 0, 0, 0, 0, {}},
    {0x20900, true, 28382112, {{3380, 2704}, {1690, 1352}, kNone, {845, 676}}, false, B1 | B2 | B4, 0, 0, 0, 0, {}},
    {0x30100, false, 3932160, {{1280, 1024}}, true, B1, 30, 30, 4, 4, {}},
    {0x30600, false, 19458360, {}, false, B1, 40, 40, 12, 12, {}},
    {0x30601, false, 19458360, {}, false, B1, 0, 0, 12, 12, {}},
    {0x31200, false, 38287248, {}, false, B1, 10, 10, 12, 12, {}},
    {0x32000, false, 62773200, {}, false, B1, 10, 10, 12, 12, {}},
    {0x40100, false, 3686400, {{1280, 960}}, true, B1, 20, 20, 12, 12, {}},
    {0x40101, true, 3686400, {{1280, 960}}, true, B1, 0, 0, 12, 12, {}},
    {0x40110, true, 4030464, {{1280, 1024}}, true, B1, 0, 0, 0, 0, {}},
    {0x40300, false, 9437184, {{2048, 1536}, {1024, 768}, {640, 480}}, false, B1 | B2 | B3, 10, 10, 10, 10, {}},
    {0x40500, false, 14745600, {{2560, 1920}, {1280, 960}, kNone, {640, 480}}, false, B1 | B2 | B4, 10, 10, 10, 10, {}},
    {0x40501, true, 14745600, {{2560, 1920}, {1280, 960}, kNone, {640, 480}}, false, B1 | B2 | B4, 0, 0, 10, 10, {}},
    {0x50100, false, 9021600, {{1360, 1024}}, false, B1, 40, 40, 0, 0, {0x10, 0x24, 0x00, 0x20}},
    {0x50101, true, 4510800, {{1360, 1024}, {680, 512}}, false, B1 | B2, 0, 0, 0, 0, {0x10, 0x24, 0x00, 0x20}},
    {0x50300, false, 17712000, {{1932, 1452}}, false, B1, 0, 0, 0, 0, {0x10, 0x20, 0x00, 0x20, 0x00, 0x10, 0x34, 0x08, 0x22}},
    {0x50301, true, 8856000, {{1932, 1452}}, false, B1 | B2, 0, 0, 0, 0, {0x10, 0x20, 0x00, 0x20, 0x00, 0x10, 0x34, 0x08, 0x22}},
    {0x50600, false, 37630080, {{2750, 2200}}, false, B1, 20, 20, 0, 0, {0x10, 0x1F, 0x02, 0x1E, 0x00, 0x10, 0x28, 0x3D, 0x1D}},
    {0x50601, true, 18815040, {{2750, 2200}, {1375, 1100}, {917, 734}, {688, 550}}, false, B1 | B2 | B3 | B4, 0, 0, 0, 0, {0x10, 0x1F, 0x02, 0x1E, 0x00, 0x10, 0x28, 0x3D, 0x1D}},
    {0x50900, false, 56436864, {{3380, 2704}}, false, B1, 0, 0, 0, 0, {0x10, 0x20, 0x00, 0x20, 0x00, 0x10, 0x20, 0x00, 0x20}},
    {0x50901, true, 28218432, {{3380, 2704}, {1690, 1352}, {1127, 902}, {845, 676}}, false, B1 | B2 | B3 | B4, 0, 0, 0, 0, {0x10, 0x20, 0x00, 0x20, 0x00, 0x10, 0x20, 0x00, 0x20}},
    {0x60100, true, 10411440, {}, false, B1, 0, 0, 0, 0, {}},
    {0x60500, true, 15617160, {}, false, B1, 0, 0, 0, 0, {}},
    {0x60800, true, 27675648, {{3584, 2574}, {1792, 1287}}, false, B1 | B2, 0, 0, 0, 0, {0x10, 0x24, 0x3F, 0x1A, 0x3F}},
    {0x70000, false, 120000000, {{720, 492}}, true, B1, 0, 0, 0, 0, {}},
    {0x80201, false, 7126416, {{1936, 1227}}, true, B1, 0, 0, 0, 0, {}},
    {0x80500, false, 14745600, {{2560, 1920}, {1280, 960}, kNone, {640, 480}}, false, B1 | B2 | B4, 10, 10, 10, 10, {}},
    {0x80600, false, 19458360, {{3096, 2095}}, true, B1, 0, 0, 0, 0, {}},
    {0x81400, false, 42823680, {{4352, 3280}}, true, B1, 10, 10, 10, 10, {}},
    {0x90600, true, 19081920, {{2750, 2200}, {1375, 1100}}, false, B1 | B2, 0, 0, 0, 0, {0x10, 0x1F, 0x02, 0x1E, 0x00}},
    {0xA0500, false, 32786640, {}, false, B1, 40, 40, 15, 15, {}},
    {0xA0600, false, 39294720, {}, false, B1, 40, 40, 15, 15, {}},
    {0xA0601, false, 39294720, {}, false, B1, 0, 0, 15, 15, {}},
    {0xB1600, false, 50041440, {}, false, B1, 20, 20, 15, 15, {}},
    {0xB1601, false, 50041440, {}, false, B1, 0, 0, 15, 15, {}},
    {0xB1604, false, 120000000, {}, false, B1, 10, 10, 0, 0, {}},
    {0xC1600, false, 50041440, {}, false, B1, 0, 0, 15, 15, {}},
    {0xC1000, false, 50041440, {}, false, B1, 0, 0, 15, 15, {}},
};

// Raw images that differ from their output size. Rows with an output size match it;
// rows without one match the mode code (0: any mode).
struct RawRow {
    qCamType type;
    FrameSize output;
    std::uint8_t mode;
    FrameSize raw;
};

// The rows of one type match either all by output size or all by mode. Among rows matched by mode,
// one with mode 0 takes every mode and would hide later rows of its type. Types without a row,
// such as 0x40100 and 0x80500, have raw images of their output size.
constexpr RawRow kRawRows[] = {
    {0x10000, {1024, 768}, 0, {1080, 788}}, {0x10000, {640, 480}, 0, {1080, 480}},
    {0x10001, {1024, 768}, 0, {1080, 788}}, {0x10001, {640, 480}, 0, {1080, 480}},
    {0x10100, {1360, 1024}, 0, {1436, 1050}}, {0x10100, {640, 480}, 0, {1436, 480}},
    {0x10101, {1360, 1024}, 0, {1436, 1050}}, {0x10101, {640, 480}, 0, {1436, 480}},
    {0x10110, {1360, 1024}, 0, {1436, 1050}}, {0x10110, {640, 480}, 0, {1436, 480}},
    {0x10111, {1360, 1024}, 0, {1436, 1050}}, {0x10111, {640, 480}, 0, {1436, 480}},
    {0x10300, {2048, 1536}, 0, {2140, 1560}}, {0x10300, {640, 480}, 0, {2140, 480}},
    {0x10300, {1024, 768}, 0, {2140, 780}},
    {0x10500, {2560, 1920}, 0, {2660, 1970}}, {0x10500, {640, 480}, 0, {2660, 480}},
    {0x10500, {1280, 960}, 0, {2660, 985}},
    {0x20000, {500, 582}, 0, {800, 596}}, {0x20000, {250, 291}, 0, {400, 298}},
    {0x20100, {1360, 1024}, 0, {1436, 1050}}, {0x20100, {680, 512}, 0, {720, 525}}, {0x20100, {340, 256}, 0, {720, 263}},
    {0x20104, {1360, 1024}, 0, {1436, 1050}}, {0x20104, {680, 512}, 0, {720, 525}}, {0x20104, {340, 256}, 0, {720, 263}},
    {0x20105, {1360, 1024}, 0, {1436, 1050}}, {0x20105, {680, 512}, 0, {720, 525}}, {0x20105, {340, 256}, 0, {720, 263}},
    {0x20108, {1360, 1024}, 0, {1436, 1050}}, {0x20108, {680, 512}, 0, {720, 525}}, {0x20108, {340, 256}, 0, {720, 263}},
    {0x20300, {1932, 1452}, 0, {2048, 1500}}, {0x20300, {966, 726}, 0, {1024, 750}}, {0x20300, {483, 363}, 0, {1024, 375}},
    {0x20400, {2048, 2048}, 0, {2112, 2072}}, {0x20400, {1024, 1024}, 0, {1056, 1036}}, {0x20400, {512, 512}, 0, {1056, 518}},
    {0x20600, {3000, 2000}, 0, {3328, 2030}}, {0x20600, {1500, 1000}, 0, {1664, 1015}}, {0x20600, {750, 500}, 0, {1664, 508}},
    {0x20610, {2750, 2200}, 0, {3072, 2240}},
    {0x20611, {2750, 2200}, 0, {3072, 2240}}, {0x20611, {1375, 1100}, 0, {1536, 1120}}, {0x20611, {687, 550}, 0, {1536, 560}},
    {0x20800, {3326, 2504}, 0, {3584, 2574}}, {0x20800, {1663, 1252}, 0, {1792, 1287}},
    {0x20800, {1108, 834}, 0, {1194, 858}}, {0x20800, {831, 626}, 0, {896, 644}},
    {0x20804, {3326, 2504}, 0, {3584, 2574}}, {0x20804, {1663, 1252}, 0, {1792, 1287}}, {0x20804, {831, 626}, 0, {896, 644}},
    {0x20900, {3380, 2704}, 0, {3468, 2728}}, {0x20900, {1690, 1352}, 0, {1736, 1364}}, {0x20900, {845, 676}, 0, {1736, 682}},
    {0x30600, {}, 0, {3096, 2095}}, {0x30601, {}, 0, {3096, 2095}},
    {0x31200, {}, 10, {4168, 3062}}, {0x31200, {}, 20, {2088, 1524}}, {0x31200, {}, 21, {1392, 1020}},
    {0x32000, {}, 10, {5640, 3710}}, {0x32000, {}, 20, {2824, 1846}}, {0x32000, {}, 21, {1880, 1238}},
    {0x50100, {1360, 1024}, 0, {1432, 1050}},
    {0x50101, {1360, 1024}, 0, {1432, 525}}, {0x50101, {680, 512}, 0, {1432, 262}},
    {0x50300, {1932, 1452}, 0, {2000, 1476}}, {0x50301, {1932, 1452}, 0, {2000, 1476}},
    {0x50600, {2750, 2200}, 0, {2820, 2224}},
    {0x50601, {2750, 2200}, 0, {2820, 2224}}, {0x50601, {1375, 1100}, 0, {2820, 1112}},
    {0x50601, {917, 734}, 0, {2820, 741}}, {0x50601, {688, 550}, 0, {2820, 556}},
    {0x50900, {3380, 2704}, 0, {3448, 2728}},
    {0x50901, {3380, 2704}, 0, {3448, 2728}}, {0x50901, {1690, 1352}, 0, {3448, 1364}},
    {0x50901, {1127, 902}, 0, {3448, 909}}, {0x50901, {845, 676}, 0, {3448, 682}},
    {0x60100, {}, 0, {2820, 1846}}, {0x60500, {}, 0, {2820, 1846}},
    {0x60800, {1792, 1287}, 0, {3584, 1287}},
    {0x90600, {2750, 2200}, 0, {2860, 1112}}, {0x90600, {1375, 1100}, 0, {2860, 556}},
    {0xA0500, {}, 0, {5160, 2118}}, {0xA0600, {}, 0, {5760, 2274}}, {0xA0601, {}, 0, {5760, 2274}},
    {0xB1600, {}, 10, {4720, 3534}}, {0xB1600, {}, 20, {3184, 1768}}, {0xB1600, {}, 21, {2160, 1180}},
    {0xB1601, {}, 0, {4720, 3534}}, {0xB1604, {}, 0, {4968, 3378}},
    {0xC1600, {}, 0, {4720, 3534}}, {0xC1000, {}, 0, {4720, 3534}},
};

struct MatrixRow {
    qCamType type;
    bool sceneAlternate;  // the matrix of scene codes 30 and 31
    // Three rows of three, one after the other: element 3 * row + column, the order in which
    // neutralResponse reads a matrix.
    std::array<double, 9> matrix;
};

// Standard matrices, and the second ones of scenes 30 and 31.
constexpr MatrixRow kMatrices[] = {
    {0x10110, false, {2.16961, -0.3274, -0.14648, -0.26375, 1.55354, -0.51154, 0.06617, -0.432, 1.87374}},
    {0x10300, false, {1.71, -0.52, -0.19, -0.31, 1.58, -0.27, -0.05, -0.61, 1.66}},
    {0x10500, false, {1.64, -0.45, -0.19, -0.28, 1.51, -0.23, -0.04, -0.55, 1.59}},
    {0x20610, false, {1.58, -0.41, -0.17, -0.24, 1.47, -0.23, -0.02, -0.49, 1.51}},
    {0x30100, false, {1.49, -0.33, -0.16, -0.22, 1.41, -0.19, -0.03, -0.42, 1.45}},
    {0x30600, false, {1.62, -0.44, -0.18, -0.27, 1.52, -0.25, -0.03, -0.53, 1.56}},
    {0x31200, false, {1.68, -0.49, -0.19, -0.29, 1.55, -0.26, -0.04, -0.57, 1.61}},
    {0x31200, true, {1.52565, -0.06583, -0.06929, -0.14719, 1.08292, -0.10001, 0.0697, -0.44103, 1.30397}},
    {0x32000, false, {1.66, -0.47, -0.19, -0.28, 1.54, -0.26, -0.04, -0.56, 1.60}},
    {0x32000, true, {1.50, -0.07, -0.07, -0.14, 1.08, -0.10, 0.07, -0.43, 1.29}},
    {0x40100, false, {1.55, -0.38, -0.17, -0.25, 1.46, -0.21, -0.03, -0.47, 1.50}},
    {0x40300, false, {1.53, -0.36, -0.17, -0.24, 1.44, -0.20, -0.03, -0.45, 1.48}},
    {0x40500, false, {1.57, -0.40, -0.17, -0.26, 1.48, -0.22, -0.03, -0.49, 1.52}},
    {0x50100, false, {1.61, -0.43, -0.18, -0.27, 1.51, -0.24, -0.03, -0.52, 1.55}},
    {0x80500, false, {1.57, -0.40, -0.17, -0.26, 1.48, -0.22, -0.03, -0.49, 1.52}},
    {0x81400, false, {1.63, -0.45, -0.18, -0.28, 1.53, -0.25, -0.04, -0.54, 1.58}},
    {0xA0500, true, {1.46, -0.06, -0.06, -0.13, 1.07, -0.09, 0.06, -0.40, 1.26}},
    {0xA0600, false, {1.70, -0.51, -0.19, -0.30, 1.57, -0.27, -0.05, -0.60, 1.65}},
    {0xA0600, true, {1.48, -0.06, -0.07, -0.14, 1.08, -0.09, 0.06, -0.41, 1.27}},
    {0xB1600, false, {1.72, -0.53, -0.19, -0.31, 1.59, -0.28, -0.05, -0.62, 1.67}},
    {0xB1600, true, {1.51, -0.07, -0.07, -0.15, 1.09, -0.10, 0.07, -0.44, 1.30}},
    {0xB1604, false, {1.69, -0.50, -0.19, -0.30, 1.56, -0.26, -0.04, -0.58, 1.62}},
    {0xB1604, true, {1.49, -0.07, -0.07, -0.14, 1.08, -0.10, 0.07, -0.42, 1.28}},
};
// clang-format on

constexpr std::array<double, 9> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// The result points into the constant table and stays valid; it is null for a type without a row,
// which each caller has to handle.
const ModelRow* findModel(qCamType type)
{
    for (const ModelRow& row : kModels)
        if (row.type == type) return &row;
    return nullptr;
}

std::uint32_t roundUpExcess(std::uint64_t bytes, std::uint64_t multiple)
{
    // The bytes to add to reach the next multiple, 0 when already on one. For example, 851040
    // bytes and a multiple of 1024 round up to 851968, which gives 928. The multiple must not be
    // 0.
    return static_cast<std::uint32_t>((bytes + multiple - 1) / multiple * multiple - bytes);
}

// The family-2 heads that lie in front of the image.
std::uint32_t family2Head(qCamType type, FrameSize output)
{
    // The sizes of several types are pooled here, and the type checks below sort them out. The
    // output size is compared, not the raw one, and a size in neither group gives no head: 0x20804
    // has 2360 bytes at 3326 x 2504, 2200 at 1663 x 1252 and none at 831 x 626. 0x20610 and
    // 0x20611 have the same head at every size.
    const bool full = output == FrameSize{3000, 2000} || output == FrameSize{1932, 1452} ||
                      output == FrameSize{3326, 2504};
    const bool half = output == FrameSize{1500, 1000} || output == FrameSize{1663, 1252};
    if (type == 0x20300 && full) return 2068;
    if (type == 0x20600 && full) return 2400;
    if (type == 0x20600 && half) return 2240;
    if (type == 0x20610 || type == 0x20611) return 2070;
    if (type == 0x20804 && full) return 2360;
    if (type == 0x20804 && half) return 2200;
    return 0;
}

// The finished frame the type can deliver at its largest output or raw image.
std::uint64_t largestFinishedFrame(const ModelRow& model)
{
    std::uint64_t largest = 0;
    // The deepest finished pixel the type allows: one sample for monochrome, three for colour,
    // each of 16 bits where supportsDepth16 agrees and 8 otherwise.
    const std::uint32_t bits = model.monochrome ? (supportsDepth16(model.type) ? 16 : 8)
                                                : (supportsDepth16(model.type) ? 48 : 24);
    // Places without a size are 0 x 0 and add nothing, so rows that list no size rely on their raw
    // rows below.
    for (const FrameSize& size : model.sizes) largest = std::max(largest, paddedFrameBytes(size.width, size.height, bits));
    for (const RawRow& row : kRawRows) {
        if (row.type != model.type) continue;
        // Raw images are counted at 16 bits for monochrome and 24 for colour, whatever depths the
        // type supports. For types without output sizes this is the only computed figure: 0x30600
        // gives 3096 * 3 * 2095 = 19458360, just what its row lists.
        largest = std::max(largest, paddedFrameBytes(row.raw.width, row.raw.height, model.monochrome ? 16 : 24));
    }
    return largest;
}

}  // namespace

std::uint64_t paddedFrameBytes(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel)
{
    // Each line is padded to a multiple of 4 bytes before it is multiplied by the height. A line
    // of 1375 pixels at 24 bits has 4125 bytes and takes 4128, so 1100 lines take 4540800. The
    // 64-bit width carries through the whole expression, so a large size does not wrap at 32 bits.
    return (std::uint64_t{width} * bitsPerPixel / 8 + 3) / 4 * 4 * height;
}

bool isMonochrome(qCamType type)
{
    const ModelRow* model = findModel(type);
    return model != nullptr && model->monochrome;
}

bool isKnownType(qCamType type)
{
    // The 0 that the identify functions return for no match has no row, so it counts as unknown
    // here.
    return findModel(type) != nullptr;
}

std::uint32_t frameBufferSize(qCamType type)
{
    const ModelRow* model = findModel(type);
    if (model == nullptr) return kUnknownFrameBufferSize;
    // The larger of the listed and computed sizes. 0x40100 lists 3686400, but 1280 x 960 at 48
    // bits needs 7372800, so that is returned. The maximum is taken in 64 bits because the
    // operands differ in type; with the present rows the result fits 32 bits with ample room.
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(model->frameBufferSize, largestFinishedFrame(*model)));
}

bool defaultOutputSize(qCamType type, std::uint8_t binX, std::uint8_t binY, FrameSize& size)
{
    const ModelRow* model = findModel(type);
    // On every false return size is left as the caller had it. Only symmetric binnings from 1 up
    // have a default.
    if (model == nullptr || binX != binY || binX < 1) return false;
    if (model->anyBinning) {
        // This comes before the upper limit, so a type with anyBinning gives its one size even for
        // a factor above 4. Whether the camera takes the factor is for binningAccepted to say.
        size = model->sizes[0];
        return true;
    }
    if (binX > 4) return false;
    const FrameSize listed = model->sizes[binX - 1];
    // A binning without a listed size keeps the size it has.
    if (binX > 1 && listed.width == 0) return false;
    size = listed;
    return true;
}

bool binningAccepted(qCamType type, std::uint8_t binX, std::uint8_t binY)
{
    if (binX != binY || binX < 1 || binX > 4) return false;
    // Answered before the lookup, so unbinned is accepted for unknown types as well.
    if (binX == 1) return true;
    const ModelRow* model = findModel(type);
    // Factor n is bit n - 1: factor 3 tests 1 << 2 = 4, which is B3. The bits are independent of
    // the listed sizes: 0x20610 lists sizes for 2 and 4 but accepts only 1, while 0x50301 accepts
    // 2 without listing a size for it.
    return model != nullptr && (model->binnings & (1u << (binX - 1))) != 0;
}

bool depthAccepted(qCamType type, std::uint8_t depthCode)
{
    if (depthCode == kDepth8) return supportsDepth8(type);
    if (depthCode == kDepth16) return supportsDepth16(type);
    // Only the two depth codes named above are restricted; any other code passes for every type.
    return true;
}

bool supportsDepth8(qCamType type)
{
    return !(isFamily2(type) || type == 0x60800 || isFamilyA(type));
}

bool supportsDepth16(qCamType type)
{
    // Lists the exceptions, so a new or unknown type supports 16 bits until it is added here. The
    // answer also feeds largestFinishedFrame: leaving a type out can double the output frame its
    // buffer is sized for.
    switch (type) {
    case 0x30100: case 0x40110: case 0x40300: case 0x40500: case 0x40501:
    case 0x60100: case 0x60500: case 0x80500: case 0x81400:
        return false;
    default:
        return true;
    }
}

std::uint8_t demosaicMode(qCamType type, std::uint8_t depthCode, FrameSize output)
{
    const ModelRow* model = findModel(type);
    if (model == nullptr) return 0;
    // This one output size of 0x10300 overrides the row, whose values are 40 and 30, at either
    // depth.
    if (type == 0x10300 && output == FrameSize{640, 480}) return 0;
    return depthCode == kDepth16 ? model->demosaic16 : model->demosaic8;
}

std::uint8_t blackLevel(qCamType type, bool baseGainCompensation)
{
    const ModelRow* model = findModel(type);
    if (model == nullptr) return 0;
    return baseGainCompensation ? model->blackCompensated : model->black;
}

std::array<std::uint8_t, 10> fineTuneDefaults(qCamType type)
{
    std::array<std::uint8_t, 10> bytes{};
    // The copy takes ten bytes, the length of both arrays, so the two must change together. Bytes
    // a row leaves out come back as zero, as do all ten for an unknown type.
    if (const ModelRow* model = findModel(type)) std::copy(model->fineTune, model->fineTune + 10, bytes.begin());
    return bytes;
}

std::array<double, 9> colourMatrix(qCamType type, std::uint8_t scene)
{
    // These two scenes bypass the tables for every type, even one with matrices of its own.
    if (scene == 100 || scene == 101) return kIdentity;
    const bool alternate = scene == 30 || scene == 31;
    // 0x20104 has no matrix rows and borrows those of 0x10110. Every search below must use lookup,
    // not type, or it would fall through to the identity.
    const qCamType lookup = type == 0x20104 ? 0x10110 : type;
    for (const MatrixRow& row : kMatrices)
        if (row.type == lookup && row.sceneAlternate == alternate) return row.matrix;
    // 0x30600 is kept out of this fallback: in scenes 30 and 31 it gets the identity although it
    // has a standard matrix. 0x10110, by contrast, keeps its standard one there.
    if (alternate && lookup != 0x30600) {
        // Types without a matrix of their own for these scenes keep their standard one.
        for (const MatrixRow& row : kMatrices)
            if (row.type == lookup && !row.sceneAlternate) return row.matrix;
    }
    // Also reached by types with only a second matrix: 0xA0500 gets the identity in every scene
    // other than 30 and 31.
    return kIdentity;
}

std::array<double, 3> neutralResponse(const std::array<double, 9>& m)
{
    // Expands along the first row of a matrix stored row by row.
    const auto determinant = [](const std::array<double, 9>& a) {
        return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
               a[2] * (a[3] * a[7] - a[4] * a[6]);
    };
    const double whole = determinant(m);
    // Guards the division below. A matrix with a determinant this close to 0 has no usable
    // solution, and the neutral answer stands in for it.
    if (std::abs(whole) < 1e-9) return {1.0, 1.0, 1.0};
    // Cramer's rule for m x r = (1, 1, 1).
    std::array<double, 3> response{};
    // Each unknown is the determinant with its column replaced by ones, divided by the whole one.
    // For a diagonal of 2, 4 and 5 the whole is 40 and the replaced ones are 20, 10 and 8, so the
    // response is 0.5, 0.25 and 0.2. A matrix whose rows each sum to 1, like the standard one of
    // 0x10300, gives ones up to rounding.
    for (int column = 0; column < 3; ++column) {
        // Copied afresh for each column, so that the ones written for the column before do not
        // remain.
        std::array<double, 9> replaced = m;
        for (int row = 0; row < 3; ++row) replaced[3 * row + column] = 1.0;
        response[column] = determinant(replaced) / whole;
    }
    // One component at or below zero discards all three, so a caller gets only positive values
    // from the solved matrix.
    if (*std::min_element(response.begin(), response.end()) <= 0) return {1.0, 1.0, 1.0};
    return response;
}

FrameSize rawImageSize(qCamType type, FrameSize output, std::uint8_t mode)
{
    for (const RawRow& row : kRawRows) {
        if (row.type != type) continue;
        // A row with an output size ignores the mode, and one without ignores the output. 0x31200
        // with mode 20 gives 2088 x 1524 at any output size; a mode it has no row for falls
        // through to the output size itself.
        if (row.output.width != 0 ? row.output == output : (row.mode == 0 || row.mode == mode)) return row.raw;
    }
    return output;
}

RawFraming rawFraming(qCamType type, FrameSize output, std::uint8_t mode, std::uint8_t depthCode, bool live)
{
    namespace p = protocol;
    // A branch below sets only what its type needs; the rest, and all of it for a type no branch
    // takes, stays at the defaults of RawFraming.
    RawFraming framing;
    framing.image = rawImageSize(type, output, mode);
    framing.bytesPerSample = depthCode == kDepth16 ? 2 : 1;
    const std::uint64_t data = framing.imageBytes();
    if (isFamily1(type)) {
        // The padding to a multiple of 1024 lies in front of the image here, not behind it, so its
        // length changes with the raw size and depth.
        framing.head = roundUpExcess(data, 1024);
    } else if (isFamily2(type)) {
        framing.head = family2Head(type, output);
        // The head has to be set first because it counts towards the multiple. For 0x20300 at 1932
        // x 1452 and 16 bits, a head of 2068 and 6144000 image bytes make 6146068, and a tail of
        // 1004 fills that up to 6147072.
        framing.tail = roundUpExcess(framing.head + data, 1024);
    } else if (type == 0x30100) {
    } else if (isFamily3(type) || isFamilyA(type) || isFamilyBOrC(type)) {
        // 0x30100 is caught by the empty branch before this one and so gets no head, tail or
        // marker; moving that test after the family tests could give it these.
        framing.head = 4;
        framing.marker = p::kMarkerFamily3ABC;
        framing.markerLength = 4;
    } else if (isFamily4(type)) {
        // The head is one byte longer than the marker, so the image starts at byte 5 and not
        // straight after the 4 marker bytes.
        framing.head = 5;
        framing.marker = p::kMarkerFamily4;
        framing.markerLength = 4;
    } else if (isFamily5Or90600(type)) {
        framing.head = 5;
        // Only the image counts towards the multiple, not the head. For 0x50100 at 1360 x 1024 and
        // 8 bits, 1503600 image bytes get a tail of 144, and the whole is 1503744 plus the 5 of
        // the head.
        framing.tail = roundUpExcess(data, 512);
        framing.marker = p::kMarkerFamily5;
        framing.markerLength = 5;
    } else if (type == 0x60100 || type == 0x60500 || type == 0x80201 || type == 0x80600 || type == 0x81400) {
        framing.head = 4;
        // The 4 is the head set above, so the whole transfer is a multiple of 4096. For 0x60100 at
        // 8 bits, 5205720 image bytes and the head get a tail of 292, which makes 5206016. If the
        // head changes, this figure must follow.
        framing.tail = roundUpExcess(data + 4, 4096);
        framing.marker = p::kMarkerGigE;
        framing.markerLength = 4;
    } else if (type == 0x60800 || type == 0x70000) {
        framing.tail = roundUpExcess(data, 32768);
    } else if (type == 0x80500) {
        // The multiple depends on live, so the same image can have two tails: 1280 x 960 at 8 bits
        // is 1228800 bytes, exactly 300 times 4096 and so without a tail when live, but with 16384
        // bytes more for a single frame.
        framing.tail = roundUpExcess(data, live ? 4096 : 32768);
    }
    return framing;
}

}  // namespace qcam
