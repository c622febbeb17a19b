/*
 * Holds the constant records of the camera models and builds the request that turns streaming on.
 * A record is created on the first call of its function and shared by reference from then on. Its
 * tables work by index: a mode number selects a row in modes and an entry in lineLengths, where
 * the entry at roiIndex belongs to the region-of-interest mode, which has no row of its own here.
 * Unlisted rows are zero.
 */
#include "ModelData.h"

namespace tqvorere {

// Designated initialisers keep the long model records readable; fields are in declaration order.

const ModelData& quarvelModel()
{
    // Window ends are inclusive: 4527 - 144 + 1 gives the 4384 columns of the full frame. The
    // reduced rows span a wider window than they deliver, such as 4094 columns (2 * 2048 - 2) for
    // 2048. The full-size row agrees with roiTiming: 2 * 4384 + 94 is its line length 8862, and
    // 3288 + 146 its frame length 3434. A speed's clock is multiplier / preDivider * 20 in units
    // of 0.1 MHz, so 132 / 11 * 20 = 240.
    static const ModelData model{
        .registryWord = "Quarvel", .sizeValueName = "eQuarvelSize", .deviceWord = "quarvel",
        .firmware = &protocol::kQuarvel, .family = SensorFamily::Quarvel, .chipIdTest = true, .chipIdMessage = true,
        .fullWidth = 4384, .fullHeight = 3288, .roiIndex = 5,
        .modes = {{144, 4527, 32, 3319, 65, 0, 16, 4384, 3288, 3434, 8862, 0, 0},
                  {144, 4237, 96, 3165, 195, 0, 16, 2048, 1536, 1682, 4190, 0, 0},
                  {912, 3469, 672, 2589, 195, 0, 16, 1280, 960, 1106, 5214, 0, 0},
                  {144, 4233, 96, 3161, 2503, 0, 16, 1024, 768, 914, 4190, 0, 0},
                  {912, 3465, 672, 2585, 455, 0, 16, 640, 480, 626, 5200, 0, 0}},
        .roiTiming = {65, 2, 94, 146, false},
        .streamOff = {{2, 15, 0}}, .streamOffCount = 1,
        .speeds = {{11, 132, 240}, {7, 105, 300}, {7, 126, 360}, {7, 133, 380}},
        .aeTarget = 120, .autoWhiteBalance = 0, .saturation = 120, .exposureMicroseconds = 50000,
        .lineLengths = {8832, 3584, 2816, 2048, 2048, 8832},
        .keepsCaptureSizeAndPidCount = true, .analogGainReadLimit = 100, .exposureMicrosecondsReadMin = 0,
        .writesExposureMicrosecondsOnlyWhenChanged = false,
        .darkGainThreshold = 24, .brightGainThreshold = 12, .gainCapAtMaxExposure = 80, .autoExposureInPipeline = false,
        .exposureKeepsLow12Bits = false, .initialExposureAtLeastOneRow = true, .blockSizing = BlockSizing::Width128,
        .rescaleBeforeSwitch = false, .deadPixelsReloadAfterSwitch = false, .deadPixelHistogramFloor = 5,
        .pauseBeforeWriteProtect = false, .standbyOnRelease = false, .checksPellixWord = false};
    return model;
}

const ModelData& dennorModel()
{
    // The last two rows have a coarseIntegrationLow other than 0, which makes dennorMode send its
    // extra writes. The line lengths of the rows repeat the first five entries of lineLengths, so
    // the two have to change together; the sixth, 7424, serves the region of interest, since
    // lineLengthPerColumn is 0. Clocks follow multiplier / preDivider * 12, as in 40 / 2 * 12 =
    // 240, but the last is entered as 380 where the formula gives 384. There are two streamOff
    // requests here, and streamOffCount has to match.
    static const ModelData model{
        .registryWord = "Dennor", .sizeValueName = "eDennorSize", .deviceWord = "dennor",
        .firmware = &protocol::kDennor, .family = SensorFamily::Dennor, .chipIdTest = false, .chipIdMessage = false,
        .fullWidth = 3664, .fullHeight = 2748, .roiIndex = 5,
        .modes = {{112, 3775, 8, 2755, 0x0241, 0, 16, 3664, 2748, 2893, 7424, 0, 0},
                  {224, 3421, 160, 2557, 0x02C3, 0, 16, 1600, 1200, 1345, 4000, 0, 0},
                  {544, 3101, 400, 2317, 0x02C3, 0, 16, 1280, 960, 1105, 2900, 0, 0},
                  {344, 3541, 182, 2579, 0x07C7, 0, 16, 800, 600, 743, 3000, 1010, 156},
                  {664, 3221, 422, 2339, 0x07C7, 0, 16, 640, 480, 664, 3000, 1970, 308}},
        .roiTiming = {0x0241, 0, 0, 145, true},
        .streamOff = {{2, 15, 0}, {3, 14, 0}}, .streamOffCount = 2,
        .speeds = {{2, 40, 240}, {2, 50, 300}, {2, 60, 360}, {1, 32, 380}},
        .aeTarget = 80, .autoWhiteBalance = 1, .saturation = 120, .exposureMicroseconds = 262766,
        .lineLengths = {7424, 4000, 2900, 3000, 3000, 7424},
        .keepsCaptureSizeAndPidCount = false, .analogGainReadLimit = 200, .exposureMicrosecondsReadMin = 1,
        .writesExposureMicrosecondsOnlyWhenChanged = true,
        .darkGainThreshold = 50, .brightGainThreshold = 20, .gainCapAtMaxExposure = 160, .autoExposureInPipeline = true,
        .exposureKeepsLow12Bits = true, .initialExposureAtLeastOneRow = true,
        .blockSizing = BlockSizing::Width256ThreeBlocks,
        .rescaleBeforeSwitch = true, .deadPixelsReloadAfterSwitch = true, .deadPixelHistogramFloor = 6,
        .pauseBeforeWriteProtect = false, .standbyOnRelease = true, .checksPellixWord = false};
    return model;
}

const ModelData& pellitModel()
{
    // The rows leave lineLength at 0, so the line length comes from the table. The third and fifth
    // rows reuse the window of the row before and let the sensor scale: a factor of 20 against the
    // neutral 16 turns 1600 x 1200 into 1280 x 960 and 800 x 600 into 640 x 480. Clocks follow
    // multiplier / preDivider * 15 with the fraction dropped: 73 / 4 * 15 = 273.75 is entered as
    // 273.
    static const ModelData model{
        .registryWord = "Pellit", .sizeValueName = "ePellitSize", .deviceWord = "pellit",
        .firmware = &protocol::kPellit, .family = SensorFamily::Pellit, .chipIdTest = true, .chipIdMessage = false,
        .fullWidth = 3488, .fullHeight = 2616, .roiIndex = 5,
        .modes = {{8, 3495, 8, 2623, 577, 0, 16, 3488, 2616, 2704, 0, 0, 0},
                  {144, 3341, 96, 2493, 707, 0, 16, 1600, 1200, 1296, 0, 0, 0},
                  {144, 3341, 96, 2493, 707, 2, 20, 1280, 960, 1472, 0, 0, 0},
                  {144, 3337, 96, 2489, 967, 0, 16, 800, 600, 696, 0, 0, 0},
                  {144, 3337, 96, 2489, 967, 2, 20, 640, 480, 696, 0, 0, 0}},
        .roiTiming = {577, 0, 0, 96, true},
        .streamOff = {{1, 15, 0}}, .streamOffCount = 1,
        .speeds = {{5, 62, 186}, {4, 73, 273}, {3, 73, 365}, {3, 90, 450}},
        .aeTarget = 80, .autoWhiteBalance = 0, .saturation = 100, .exposureMicroseconds = 50000000,
        .lineLengths = {7168, 3584, 2816, 2048, 2048, 7168},
        .keepsCaptureSizeAndPidCount = false, .analogGainReadLimit = 100, .exposureMicrosecondsReadMin = 0,
        .writesExposureMicrosecondsOnlyWhenChanged = true,
        .darkGainThreshold = 24, .brightGainThreshold = 12, .gainCapAtMaxExposure = 80, .autoExposureInPipeline = true,
        .exposureKeepsLow12Bits = false, .initialExposureAtLeastOneRow = false, .blockSizing = BlockSizing::Width128,
        .rescaleBeforeSwitch = true, .deadPixelsReloadAfterSwitch = true, .deadPixelHistogramFloor = 5,
        .pauseBeforeWriteProtect = true, .standbyOnRelease = true, .checksPellixWord = true};
    return model;
}

// The 5 MP camera: a sensor of the 9 MP camera's family, library behaviour of the 14 MP build.
const ModelData& quessoModel()
{
    // Four rows make roiIndex 4, so the region of interest takes its line length from the fifth
    // entry, 2600. The third row scales the second one's 1280 x 960 by 16 / 20 to 1024 x 768. An
    // added row would have to move roiIndex and the table entry with it.
    static const ModelData model{
        .registryWord = "Quesso", .sizeValueName = "eQuessoSize", .deviceWord = "quesso",
        .firmware = &protocol::kQuesso, .family = SensorFamily::Pellit, .chipIdTest = true, .chipIdMessage = true,
        .fullWidth = 2592, .fullHeight = 1944, .roiIndex = 4,
        .modes = {{16, 2607, 54, 1997, 577, 0, 16, 2592, 1944, 2000, 0, 0, 0},
                  {32, 2589, 66, 1983, 707, 0, 16, 1280, 960, 1000, 0, 0, 0},
                  {32, 2589, 66, 1983, 707, 2, 20, 1024, 768, 1000, 0, 0, 0},
                  {32, 2585, 66, 1979, 967, 0, 16, 640, 480, 520, 0, 0, 0}},
        .roiTiming = {577, 0, 0, 96, true},
        .streamOff = {{1, 15, 0}}, .streamOffCount = 1,
        .speeds = {{5, 62, 186}, {4, 73, 273}, {3, 73, 365}, {3, 90, 450}},
        .aeTarget = 120, .autoWhiteBalance = 0, .saturation = 120, .exposureMicroseconds = 50000,
        .lineLengths = {2600, 2600, 2600, 1600, 2600, 0},
        .keepsCaptureSizeAndPidCount = true, .analogGainReadLimit = 100, .exposureMicrosecondsReadMin = 0,
        .writesExposureMicrosecondsOnlyWhenChanged = false,
        .darkGainThreshold = 24, .brightGainThreshold = 12, .gainCapAtMaxExposure = 80, .autoExposureInPipeline = false,
        .exposureKeepsLow12Bits = false, .initialExposureAtLeastOneRow = true, .blockSizing = BlockSizing::Width128,
        .rescaleBeforeSwitch = false, .deadPixelsReloadAfterSwitch = false, .deadPixelHistogramFloor = 5,
        .pauseBeforeWriteProtect = false, .standbyOnRelease = false, .checksPellixWord = false};
    return model;
}

// The 3 MP camera: a sensor of the 14 MP camera's family, library behaviour of the 14 MP build.
const ModelData& tarvoModel()
{
    // Three rows make roiIndex 3, and the entry at that index, 4190, equals the full-width line
    // length, 2 * 2048 + 94. As in the quarvel record, a frame length is the height plus 146, here
    // 768 + 146 = 914.
    static const ModelData model{
        .registryWord = "Tarvo", .sizeValueName = "eTarvoSize", .deviceWord = "tarvo",
        .firmware = &protocol::kTarvo, .family = SensorFamily::Quarvel, .chipIdTest = true, .chipIdMessage = true,
        .fullWidth = 2048, .fullHeight = 1536, .roiIndex = 3,
        .modes = {{8, 2055, 8, 1543, 65, 0, 16, 2048, 1536, 1682, 4190, 0, 0},
                  {8, 2053, 8, 1541, 195, 0, 16, 1024, 768, 914, 2190, 0, 0},
                  {392, 1669, 296, 1253, 195, 0, 16, 640, 480, 626, 1470, 0, 0}},
        .roiTiming = {65, 2, 94, 146, false},
        .streamOff = {{2, 15, 0}}, .streamOffCount = 1,
        .speeds = {{11, 132, 240}, {7, 105, 300}, {7, 126, 360}, {7, 133, 380}},
        .aeTarget = 120, .autoWhiteBalance = 0, .saturation = 120, .exposureMicroseconds = 50000,
        .lineLengths = {4190, 2190, 1470, 4190, 0, 0},
        .keepsCaptureSizeAndPidCount = true, .analogGainReadLimit = 100, .exposureMicrosecondsReadMin = 0,
        .writesExposureMicrosecondsOnlyWhenChanged = false,
        .darkGainThreshold = 24, .brightGainThreshold = 12, .gainCapAtMaxExposure = 80, .autoExposureInPipeline = false,
        .exposureKeepsLow12Bits = false, .initialExposureAtLeastOneRow = true, .blockSizing = BlockSizing::Width128,
        .rescaleBeforeSwitch = false, .deadPixelsReloadAfterSwitch = false, .deadPixelHistogramFloor = 5,
        .pauseBeforeWriteProtect = false, .standbyOnRelease = false, .checksPellixWord = false};
    return model;
}

ControlRequest streamOnRequest(const ModelData& model)
{
    // ControlRequest declares index before value; both are 16 bits wide, so swapping them here
    // would compile and send a wrong request.
    return {model.firmware->streamRequest, model.firmware->streamIndex, model.firmware->streamOnValue};
}

}  // namespace tqvorere
