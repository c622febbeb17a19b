// The first-road pipeline's tone, colour and histogram, and the table rebuilds that both
// roads share.

#include <algorithm>
#include <array>
#include <mutex>

#include <platform/Bands.h>
#include <qImg/qImg.h>

#include "ColourStep.h"
#include "FrameAccess.h"
#include "Pipelines.h"
#include "TypeCodes.h"

namespace qcam {

namespace {

// Turns a raw frame in a FrameSlot into its finished picture, in place or by swapping buffers, and
// counts its histogram on the way. Setters elsewhere raise change flags in the camera's tables;
// the rebuild functions take a flag down and refill the tables before the pixel loops read them. A
// mosaic frame may first yield new white balance factors, is demosaiced, then goes through the
// 24-bit or 48-bit colour step; a monochrome frame goes through two tone tables. In each path the
// histogram is counted before the last tone table, so it does not show that curve. Sharpening
// comes last.
constexpr double kNoToe = 1000000.0;
constexpr int kColourRowsPerRun = 32;

struct ToneCurve {
    double exponent, toe, lift;
};

ToneCurve toneCurveOf(std::uint8_t scene)
{
    switch (scene) {
    case 10: case 30: case 40: case 100: return {2.2, 4.5, 0};
    case 20: return {2.2, kNoToe, 0};
    case 21: return {1.8, kNoToe, 0.2};
    case 31: return {1.8, 4.5, 0};
    case 101: return {1.2, kNoToe, 0};
    default: return {1.0, kNoToe, 0};
    }
}

// The 8-bit table by depth capability, or for every type.
void buildToneB(Camera& camera, const ToneCurve& curve, bool every8Bit)
{
    const qCamType type = camera.type;
    // The lift is added to the user's contrast, so scene 21 at contrast 0 builds its table with
    // 0.2.
    const double contrast = camera.contrast + curve.lift;
    if (every8Bit || supportsDepth8(type)) qImgFunc_11D4240C(8, curve.exponent, curve.toe, contrast, camera.tables.toneB8.data());
    if (supportsDepth16(type)) qImgFunc_11D4240C(16, curve.exponent, curve.toe, contrast, camera.tables.toneB16.get());
}

// One band of the 24-bit colour look-up: table entry, histogram, tone.
void lookUpColourBand(std::uint8_t* rows, std::uint32_t width, std::uint32_t height, const PipelineTables& tables,
                      std::array<std::uint32_t, 256>& histogram)
{
    const std::size_t stride = strideOf(width, 24);
    const ColourLevels* levels = tables.colourLevels.get();
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = rows + stride * y;
        // The levels are an optional companion of the colour table; without them the row is looked
        // up in the full table, so a null here is a normal state.
        if (levels != nullptr) colourRow(row, width, *levels, tables.toneB8.data(), histogram.data());
        else colourRow(row, width, tables.colourTable.data(), tables.toneB8.data(), histogram.data());
    }
}

void applyColour48(Camera& camera, FrameSlot& slot)
{
    const std::uint32_t w = slot.width, h = slot.height;
    const std::size_t stride = strideOf(w, 48);
    // The black level is on the 8-bit scale, so it is multiplied by 256 for 16-bit samples: a
    // level of 10 becomes 2560.
    const int offset = blackLevel(camera.type, camera.baseGainCompensation) * 256;
    const auto& t = camera.tables.colourTransform;
    const std::uint16_t* tone = camera.tables.toneB16.get();
    for (std::uint32_t y = 0; y < h; ++y) {
        auto* pixel = rowOf<std::uint16_t>(slot.buffer.data(), stride, y);
        for (std::uint32_t x = 0; x < w; ++x, pixel += 3) {
            // Samples below black stop at 0, because the results index the transform tables and a
            // negative index would read before them. All three are read before any is overwritten.
            const int s0 = std::max(0, pixel[0] - offset), s1 = std::max(0, pixel[1] - offset);
            const int s2 = std::max(0, pixel[2] - offset);
            // Each output channel sums three table terms, with the tables taken in reverse order.
            // The sum can leave the 16-bit range, and the clamp keeps it a valid index for the
            // tone table and the histogram.
            const int out[3] = {std::clamp(t[8][s0] + t[7][s1] + t[6][s2], 0, 65535),
                                std::clamp(t[5][s0] + t[4][s1] + t[3][s2], 0, 65535),
                                std::clamp(t[2][s0] + t[1][s1] + t[0][s2], 0, 65535)};
            for (int c = 0; c < 3; ++c) {
                // The high byte picks one of 256 bins, shared by the three channels: 2560 counts
                // in bin 10, 65535 in bin 255.
                ++slot.histogram[out[c] >> 8];
                pixel[c] = tone[out[c]];
            }
        }
    }
}

void applyMonochrome(Camera& camera, FrameSlot& slot)
{
    const PipelineTables& tables = camera.tables;
    const std::size_t stride = strideOf(slot.width, slot.bitsPerPixel);
    for (std::uint32_t y = 0; y < slot.height; ++y) {
        if (slot.bitsPerPixel == 8) {
            std::uint8_t* row = slot.buffer.data() + stride * y;
            for (std::uint32_t x = 0; x < slot.width; ++x) {
                // The value between the two tables is the one counted; the stored pixel has passed
                // both.
                const std::uint8_t v = tables.toneA8[row[x]];
                ++slot.histogram[v];
                row[x] = tables.toneB8[v];
            }
        } else {
            auto* row = rowOf<std::uint16_t>(slot.buffer.data(), stride, y);
            for (std::uint32_t x = 0; x < slot.width; ++x) {
                const std::uint16_t v = tables.toneA16[row[x]];
                // 16-bit values are binned by their high byte, so 8-bit and 16-bit frames fill the
                // same 256 bins.
                ++slot.histogram[v >> 8];
                row[x] = tables.toneB16[v];
            }
        }
    }
}

}  // namespace

void lookUpColour24(Camera& camera, FrameSlot& slot)
{
    const std::uint32_t w = slot.width, h = slot.height;
    const std::size_t stride = strideOf(w, 24);
    // Runs of rows small enough that a thread the machine holds up delays little of the frame;
    // each run counts into a histogram of its own, added to the frame's when the run ends.
    std::mutex histogramLock;
    const platform::BandPlan plan{kColourRowsPerRun, static_cast<int>(camera.workerCount)};
    // Runs cover separate rows, so the pixels need no lock. The lambda borrows locals by reference
    // and relies on runBands returning after the last run has ended.
    platform::runBands(static_cast<int>(h), plan, [&](int first, int end) {
        std::array<std::uint32_t, 256> histogram{};
        lookUpColourBand(slot.buffer.data() + stride * static_cast<std::size_t>(first), w,
                         static_cast<std::uint32_t>(end - first), camera.tables, histogram);
        // Runs may end together on different threads, so the lock covers just the merge and not
        // the pixel work.
        const std::lock_guard<std::mutex> hold(histogramLock);
        for (int i = 0; i < 256; ++i) slot.histogram[i] += histogram[i];
    });
}

void rebuildMonochromeTables(Camera& camera, bool everyType)
{
    const qCamType type = camera.type;
    PipelineTables& tables = camera.tables;
    // The flag is taken down before the settings are read, so a change that arrives during the
    // rebuild raises it again for the next frame.
    if (tables.toneAChanged.exchange(false)) {
        // The last pair starts at the black level as a fraction of full scale: a level of 51 gives
        // 0.2. The other pairs span 0 to 1.
        const double levels[8] = {0, 1, 0, 1, 0, 1, blackLevel(type, camera.baseGainCompensation) / 255.0, 1};
        if (everyType || supportsDepth8(type)) qImgFunc_B8D04ADF(8, levels, tables.toneA8.data(), 0, 0);
        if (supportsDepth16(type)) qImgFunc_B8D04ADF(16, levels, tables.toneA16.get(), 0, 0);
    }
    // Monochrome ignores the scene: exponent 1.0 and no lift leave the camera's contrast as the
    // one adjustable input.
    if (tables.toneBChanged.exchange(false)) buildToneB(camera, {1.0, kNoToe, 0}, false);
}

void takeRequestedWhiteBalance(Camera& camera, const std::uint8_t* frame, int width, int height, int bitsPerPixel,
                               std::uint8_t mosaic, int blackLevel)
{
    // The exchange makes each request count once, for the first colour frame that reaches this
    // point.
    if (!camera.whiteBalanceRequest.exchange(false)) return;
    // The measured gains bring red and blue to green; a matrix that holds the sensor's own
    // balance wants them at its neutral response instead, or it tints the grey again.
    double gain1 = 1, gain2 = 1;
    qImgFunc_789E026E(frame, width, height, bitsPerPixel, mosaic, camera.whiteBalanceArea[0], camera.whiteBalanceArea[1],
                      camera.whiteBalanceArea[2], camera.whiteBalanceArea[3], blackLevel, &gain1, &gain2);
    const std::array<double, 3> neutral = neutralResponse(colourMatrix(camera.type, camera.scene));
    // The factors are stored as reciprocals of the gains. With a measured gain of 2 and a neutral
    // red of 0.8 against green 1.0, the gain becomes 1.6 and the factor 0.625. The clamp also
    // keeps the later 1 / redFactor between 0.1 and 10.
    camera.redFactor = std::clamp(1.0 / (gain1 * neutral[0] / neutral[1]), 0.1, 10.0);
    camera.blueFactor = std::clamp(1.0 / (gain2 * neutral[2] / neutral[1]), 0.1, 10.0);
    // Raised after both factors are stored; rebuildColourTables runs later in the same frame, so
    // the measured frame already gets the new balance.
    camera.tables.colourChanged = true;
}

void rebuildColourTables(Camera& camera, bool everyColourType)
{
    const qCamType type = camera.type;
    PipelineTables& tables = camera.tables;
    if (tables.colourChanged.exchange(false)) {
        const std::uint8_t scene = camera.scene;
        const bool sceneWithoutBalance = scene == 30 || scene == 31;
        // Turns the stored factor back into a gain, 0.625 into 1.6. Scenes 30 and 31 pass 0
        // whatever the factors hold.
        const double wb1 = sceneWithoutBalance ? 0.0 : 1.0 / camera.redFactor;
        const double wb2 = sceneWithoutBalance ? 0.0 : 1.0 / camera.blueFactor;
        const auto matrix = colourMatrix(type, scene);
        const int black = blackLevel(type, camera.baseGainCompensation);
        const double saturation = camera.saturation;
        if ((everyColourType || supportsDepth8(type)) && tables.colourTable) {
            // The old levels go before the table is refilled, so they are not paired with new
            // contents. If the fill reports failure they stay empty and the rows use the table
            // itself.
            tables.colourLevels.reset();
            if (qImgFunc_9D0F8015(black, matrix.data(), wb1, wb2, saturation, tables.colourTable.data()) == 0)
                tables.colourLevels =
                    colourLevelsFor(tables.colourTable.data(), black, matrix.data(), wb1, wb2, saturation);
        }
        // Testing the first table stands for all nine, so they must be allocated together.
        if (supportsDepth16(type) && tables.colourTransform[0]) {
            std::int32_t* terms[9];
            for (int i = 0; i < 9; ++i) terms[i] = tables.colourTransform[i].get();
            qImgFunc_C80D5D79(black, matrix.data(), wb1, wb2, saturation, terms);
        }
    }
    if (tables.toneBChanged.exchange(false)) buildToneB(camera, toneCurveOf(camera.scene), everyColourType);
}

void runToneAndColour(Camera& camera, FrameSlot& slot, ByteBuffer& work)
{
    const qCamType type = camera.type;
    // A mosaic of 0 means that the frame has no colour pattern to resolve and takes the monochrome
    // path.
    const std::uint8_t mosaic = demosaicMode(type, camera.depth, outputSize(camera));
    const bool live = camera.continuous;
    const int w = static_cast<int>(slot.width), h = static_cast<int>(slot.height);
    const int black = blackLevel(type, camera.baseGainCompensation);
    if (mosaic == 0) {
        rebuildMonochromeTables(camera, false);
        applyMonochrome(camera, slot);
    } else {
        int bpp = static_cast<int>(slot.bitsPerPixel);
        if (isFamily1(type)) qImgFunc_38B54035(slot.buffer.data(), w, h, bpp, mosaic, black);
        // Must run before demosaicing, since it measures the mosaic samples, and before
        // rebuildColourTables, which uses its factors.
        takeRequestedWhiteBalance(camera, slot.buffer.data(), w, h, bpp, mosaic, black);
        // The output goes to the work buffer, which is not sized here and must already have room
        // for three samples a pixel. The swap then hands it to the slot without copying.
        qImgFunc_4116767A(slot.buffer.data(), w, h, bpp, work.data(), mosaic, live ? 10 : 30);
        slot.buffer.swap(work);
        // One sample a pixel has become three, so 8 turns into 24 and 16 into 48. The choice of
        // colour step and the sharpening call depend on the new depth.
        slot.bitsPerPixel *= 3;
        rebuildColourTables(camera, false);
        if (slot.bitsPerPixel == 24) lookUpColour24(camera, slot);
        else applyColour48(camera, slot);
    }
    slot.histogramFilled = true;
    // Read once, so the test and the call see the same value even if a setter changes it
    // meanwhile.
    const double sharpness = camera.sharpness;
    if (sharpness > 0 && !live)
        qImgFunc_4AA867D1(slot.buffer.data(), w, h, static_cast<int>(slot.bitsPerPixel), slot.buffer.data(), sharpness);
}

}  // namespace qcam
