// The second-road pipeline of the qCyUsb cameras of families 3, A, B and C: readout
// rearrangement, crop to the active area, noise filters, demosaic, live resize,
// sharpening, and the table look-ups in bands of rows side by side.

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include <platform/Bands.h>
#include <qImg/qImg.h>

#include "ColourStep.h"
#include "FrameAccess.h"
#include "Pipelines.h"
#include "TypeCodes.h"

namespace qcam {

namespace {

// Live 8-bit frames of families 3, B and C at or below this exposure go through filterLiveNoise.
// Stills from kLongExposureMs up go through removeThermalNoise even when the client did not ask
// for it.
constexpr double kLiveNoiseFilterMaxExposure = 133.33;
constexpr double kLongExposureMs = 2000.0;

// The bodies of the bands: each copies the 256-entry tone table to its stack before its loop.
// The colour entries come from the table's per-level terms where they give its bytes.
struct ApplyLutImpl {
    std::uint8_t* buffer;
    std::size_t stride;
    std::uint32_t width;
    const std::uint8_t* table;
    const ColourLevels* levels;
    const std::uint8_t* toneTable;

    void operator()(int first, int end) const
    {
        std::uint8_t tone[256];
        std::copy(toneTable, toneTable + 256, tone);
        for (int y = first; y != end; ++y) {
            std::uint8_t* row = buffer + stride * y;
            if (levels != nullptr) colourRow(row, width, *levels, tone);
            else colourRow(row, width, table, tone);
        }
    }
};

// Runs the colour step with the identity tone, so the row then holds colour-corrected levels that
// the tone curve has not touched. The histogram needs that in-between state.
struct ApplyColorLutImpl {
    std::uint8_t* buffer;
    std::size_t stride;
    std::uint32_t width;
    const std::uint8_t* table;
    const ColourLevels* levels;

    void operator()(int first, int end) const
    {
        for (int y = first; y != end; ++y) {
            std::uint8_t* row = buffer + stride * y;
            if (levels != nullptr) colourRow(row, width, *levels, identityTone());
            else colourRow(row, width, table, identityTone());
        }
    }
};

// Tone-maps the 3 x width bytes of each row (the padding stays).
struct ApplyGammaLutImpl {
    std::uint8_t* buffer;
    std::size_t stride;
    std::uint32_t rowBytes;
    const std::uint8_t* toneTable;

    void operator()(int first, int end) const
    {
        std::uint8_t tone[256];
        std::copy(toneTable, toneTable + 256, tone);
        for (int y = first; y != end; ++y) {
            std::uint8_t* row = buffer + stride * y;
            for (std::uint32_t i = 0; i < rowBytes; ++i) row[i] = tone[row[i]];
        }
    }
};

void overRows(std::uint32_t height, const std::function<void(int first, int end)>& rows)
{
    // The band size is a sixteenth of the height, so 2048 rows give 128; the max keeps it at 1
    // when fewer than 16 rows would give 0. Bands run side by side, so a body may write only the
    // rows from first up to end.
    platform::runBands(static_cast<int>(height), {std::max(1, static_cast<int>(height / 16)), 0}, rows);
}

}  // namespace

// Expects a 24-bit frame and changes it in place. The histogram describes levels before the tone
// curve, so when it is wanted the single pass splits into colour, count and tone.
void lookUpColourOnTaskPool(Camera& camera, FrameSlot& slot)
{
    const std::size_t stride = strideOf(slot.width, 24);
    const std::uint8_t* table = camera.tables.colourTable.data();
    const ColourLevels* levels = camera.tables.colourLevels.get();
    const std::uint8_t* tone = camera.tables.toneB8.data();
    std::uint8_t* data = slot.buffer.data();
    if (!slot.statisticsWanted) {
        overRows(slot.height, ApplyLutImpl{data, stride, slot.width, table, levels, tone});
        return;
    }
    overRows(slot.height, ApplyColorLutImpl{data, stride, slot.width, table, levels});
    // The count needs the colour pass finished on every row and the tone pass not yet begun, so
    // these three steps cannot be merged or reordered.
    qImgGetLevelStats(data, static_cast<int>(slot.width), static_cast<int>(slot.height), 24, slot.histogram.data(),
                      0, 0, 0);
    slot.histogramFilled = true;
    overRows(slot.height, ApplyGammaLutImpl{data, stride, 3 * slot.width, tone});
}

namespace {

struct ActiveArea {
    qCamType type;
    std::uint8_t mode;  // 0: any
    // The top left corner and size of the area, in pixels of the frame as rearrangeReadout leaves
    // it.
    std::uint32_t x, y, width, height;
};

// cropActiveArea takes the first row whose type and mode fit. A type or mode without a row keeps
// its whole frame here; 0xA0604 is cut by joinBlocks0604 instead.
constexpr ActiveArea kActiveAreas[] = {
    {0x30600, 0, 12, 30, 3072, 2048},   {0x30601, 0, 12, 30, 3072, 2048},
    {0x31200, 10, 132, 40, 4000, 3000}, {0x31200, 20, 66, 14, 2000, 1500},  {0x31200, 21, 46, 12, 1328, 1000},
    {0x32000, 10, 132, 40, 5472, 3648}, {0x32000, 20, 66, 14, 2736, 1824},  {0x32000, 21, 44, 14, 1824, 1216},
    {0xA0500, 0, 54, 12, 2448, 2050},   {0xA0600, 0, 54, 24, 2752, 2200},
    {0xB1600, 10, 84, 44, 4608, 3456},  {0xB1600, 20, 72, 22, 2304, 1728},  {0xB1600, 21, 68, 16, 1536, 1152},
    {0xB1601, 0, 84, 44, 4608, 3456},   {0xC1600, 0, 84, 44, 4608, 3456},   {0xC1000, 0, 588, 332, 3600, 2880},
};

// Carries one frame through the steps. The slot's buffer, width, height and depth together
// describe the current image: a step that cannot work in place reads data(), writes work, swaps,
// and only then updates the slot's fields.
struct Pipeline {
    Camera& camera;
    FrameSlot& slot;
    ByteBuffer& work;
    const qCamType type = camera.type;
    const bool live = camera.continuous;

    int w() const { return static_cast<int>(slot.width); }
    int h() const { return static_cast<int>(slot.height); }
    int bpp() const { return static_cast<int>(slot.bitsPerPixel); }
    std::uint8_t* data() const { return slot.buffer.data(); }
    // Exchanges the buffers themselves, so the camera's work buffer becomes the slot's and the
    // reverse. Both must therefore be large enough for whatever later steps write, and pointers
    // taken from data() before a swap no longer point to the current image.
    void swap() { slot.buffer.swap(work); }

    template <typename Keep>
    void keepColumns(std::uint32_t outWidth, Keep keep)
    {
        // Both strides are taken while slot.width still holds the input width.
        const std::size_t inStride = strideOf(slot.width, slot.bitsPerPixel), outStride = strideOf(outWidth, slot.bitsPerPixel);
        for (std::uint32_t y = 0; y < slot.height; ++y) {
            const auto* in = rowOf<std::uint16_t>(data(), inStride, y);
            auto* out = rowOf<std::uint16_t>(work.data(), outStride, y);
            std::uint32_t o = 0;
            // The bound on o protects the output row when more columns pass than fit: of 5 columns
            // halved to 2, columns 0, 2 and 4 pass, and the last is dropped.
            for (std::uint32_t x = 0; x < slot.width && o < outWidth; ++x)
                if (keep(x)) out[o++] = in[x];
        }
        swap();
        slot.width = outWidth;
    }

    template <typename Sample>
    void keepEighths()
    {
        // Keeps the first six of every eight columns and drops an incomplete last group: a width
        // of 20 has two groups and gives 12 columns, taken from 0 to 5 and 8 to 13.
        const std::uint32_t outWidth = slot.width / 8 * 6;
        const std::size_t inStride = strideOf(slot.width, slot.bitsPerPixel), outStride = strideOf(outWidth, slot.bitsPerPixel);
        for (std::uint32_t y = 0; y < slot.height; ++y) {
            const Sample* in = rowOf<Sample>(data(), inStride, y);
            Sample* out = rowOf<Sample>(work.data(), outStride, y);
            // Counting only the output is enough, because the twelfth sample of a 20-wide row
            // comes from column 13, still inside the input.
            for (std::uint32_t x = 0, o = 0; o < outWidth; ++x)
                if (x % 8 < 6) out[o++] = in[x];
        }
        swap();
        slot.width = outWidth;
    }

    // Puts samples into image order before any step relies on column or row positions. The depth
    // tests matter, since keepColumns and unfoldTopAndBottom read 16-bit samples.
    void rearrangeReadout()
    {
        if ((type == 0xA0500 || type == 0xA0600) && slot.bitsPerPixel == 16) {
            keepColumns(slot.width / 2, [](std::uint32_t x) { return x % 2 == 0; });
        } else if (type == 0xA0604 && slot.bitsPerPixel == 16) {
            unfoldTopAndBottom();
        } else if (type == 0xB1600 && (camera.mode == 20 || camera.mode == 21)) {
            slot.bitsPerPixel == 8 ? keepEighths<std::uint8_t>() : keepEighths<std::uint16_t>();
        }
    }

    // 0xA0604 reads a row from the top and one from the bottom at once.
    void unfoldTopAndBottom()
    {
        const std::uint32_t width = slot.width, height = slot.height;
        const std::size_t stride = strideOf(width, 16);
        for (std::uint32_t y = 0; y < height / 2; ++y) {
            // Two stored rows are read as one run of 2 x width samples, which counts on there
            // being no padding between them. Odd samples fill rows from the top down and even ones
            // from the bottom up: with 2200 rows, the first pair gives rows 0 and 2199.
            const auto* pair = rowOf<std::uint16_t>(data(), stride, 2 * y);
            auto* top = rowOf<std::uint16_t>(work.data(), stride, y);
            auto* bottom = rowOf<std::uint16_t>(work.data(), stride, height - 1 - y);
            for (std::uint32_t x = 0; x < width; ++x) {
                top[x] = pair[2 * x + 1];
                bottom[x] = pair[2 * x];
            }
        }
        swap();
    }

    void cropActiveArea()
    {
        const std::uint8_t mode = camera.mode;
        for (const ActiveArea& area : kActiveAreas) {
            if (area.type != type || (area.mode != 0 && area.mode != mode)) continue;
            // A frame that already has the size of the area is taken as cropped.
            if (slot.width == area.width && slot.height == area.height) return;
            // A frame too small to contain the area passes unchanged. For 0x30600 it must measure
            // at least 12 + 3072 = 3084 by 30 + 2048 = 2078.
            if (area.x + area.width > slot.width || area.y + area.height > slot.height) return;
            qImgCrop(data(), w(), h(), bpp(), work.data(), static_cast<int>(area.x), static_cast<int>(area.y),
                     static_cast<int>(area.width), static_cast<int>(area.height));
            swap();
            slot.width = area.width;
            slot.height = area.height;
            return;
        }
    }

    // 0xA0604: two blocks of 1100 rows from the unfolded frame.
    void joinBlocks0604()
    {
        constexpr std::uint32_t kWidth = 2752, kBlockRows = 1100, kFirstColumn = 52;
        // The blocks cover rows 23 to 1122 and 1237 to 2336, so 2337 rows are the least that hold
        // both. The 114 rows between them are left out and the result is 2752 x 2200; a smaller
        // frame stays as it is.
        if (slot.width < kFirstColumn + kWidth || slot.height < 2337) return;
        const std::size_t inStride = strideOf(slot.width, 16), outStride = strideOf(kWidth, 16);
        const std::uint32_t firstRows[2] = {23, 1237};
        for (std::uint32_t block = 0; block < 2; ++block)
            for (std::uint32_t y = 0; y < kBlockRows; ++y) {
                const auto* in = rowOf<std::uint16_t>(data(), inStride, firstRows[block] + y) + kFirstColumn;
                std::copy(in, in + kWidth, rowOf<std::uint16_t>(work.data(), outStride, block * kBlockRows + y));
            }
        swap();
        slot.width = kWidth;
        slot.height = 2 * kBlockRows;
    }

    // Runs `filter(plane, index)` on the four mosaic planes and merges them back.
    template <typename Filter>
    void onMosaicPlanes(std::uint8_t mosaic, Filter filter)
    {
        // The planes lie one after another in the work buffer, each of half the width and height.
        // The merge writes back into data(), so no swap follows and the filter must leave its
        // result in the plane it was given.
        const std::size_t planeBytes = strideOf(slot.width / 2, slot.bitsPerPixel) * (slot.height / 2);
        std::uint8_t* planes[4];
        for (int k = 0; k < 4; ++k) planes[k] = work.data() + k * planeBytes;
        qImgFunc_04A1D286(data(), w(), h(), bpp(), mosaic, planes[0], planes[1], planes[2], planes[3]);
        for (int k = 0; k < 4; ++k) filter(planes[k], k);
        qImgFunc_3BB3ED86(data(), w(), h(), bpp(), mosaic, planes[0], planes[1], planes[2], planes[3]);
    }

    // Call it with 8-bit frames only: the filter is given no depth, and run() checks this
    // beforehand.
    void filterLiveNoise(std::uint8_t mosaic)
    {
        std::uint8_t* history = camera.staging.data();
        if (mosaic == 0) {
            qImgFunc_2369F598(data(), w(), h(), history, 4);
            return;
        }
        const std::size_t planeSamples = std::size_t{slot.width / 2} * (slot.height / 2);
        onMosaicPlanes(mosaic, [&](std::uint8_t* plane, int k) {
            // Each plane has its own stretch of the history, two bytes for each of its samples, so
            // the four colours do not overwrite one another's.
            qImgFunc_2369F598(plane, w() / 2, h() / 2, history + k * 2 * planeSamples, 5);
        });
    }

    // Input and output are the same memory, so no swap is needed. A mosaic is filtered plane by
    // plane because neighbouring samples of the whole frame belong to different colours.
    void removeThermalNoise(std::uint8_t mosaic)
    {
        if (mosaic == 0) {
            qImgFunc_E1AA358C(data(), w(), h(), bpp(), data(), 3);
            return;
        }
        onMosaicPlanes(mosaic, [&](std::uint8_t* plane, int) {
            qImgFunc_E1AA358C(plane, w() / 2, h() / 2, bpp(), plane, 3);
        });
    }

    // Live frames shrink to the client's display size; the scale, or 1.
    double resizeLive()
    {
        const std::uint32_t liveW = camera.liveWidth, liveH = camera.liveHeight;
        if (!live || liveW == 0 || liveH == 0 || (liveW == slot.width && liveH == slot.height)) return 1.0;
        // Taken from the widths alone, and before slot.width changes: 1024 from 2048 gives 0.5.
        // The height does not affect it.
        const double scale = static_cast<float>(liveW) / static_cast<float>(slot.width);
        qImgResize(data(), w(), h(), bpp(), work.data(), static_cast<int>(liveW), static_cast<int>(liveH),
                   isFamilyA(type) ? 30 : 10);
        swap();
        slot.width = liveW;
        slot.height = liveH;
        return scale;
    }

    void sharpen(double scale)
    {
        double strength = camera.sharpness;
        if (isFamilyA(type)) strength /= 2;
        // Stills and marked snapshots get the full strength whatever the scale. Other live frames
        // are sharpened only when shrunk to half the width or less, and in proportion: a strength
        // of 20 at scale 0.25 becomes 5.
        if (!live || slot.snapshotMark) {
            if (strength <= 0) return;
            qImgFunc_4AA867D1(data(), w(), h(), bpp(), work.data(), strength);
            swap();
        } else if (scale <= 0.5) {
            strength *= scale;
            if (strength <= 0) return;
            qImgFunc_69A39956(data(), w(), h(), bpp(), work.data(), strength);
            swap();
        }
    }

    // The 24-bit result goes to the work buffer, free once the frame is demosaiced.
    void apply48()
    {
        const std::size_t inStride = strideOf(slot.width, 48), outStride = strideOf(slot.width, 24);
        // The black level is in 8-bit steps, so it is multiplied by 256 for 16-bit samples.
        // Samples below it become 0, which also keeps the table indexes below from going negative.
        const int offset = blackLevel(type, camera.baseGainCompensation) * 256;
        const auto& t = camera.tables.colourTransform;
        const std::uint16_t* tone = camera.tables.toneB16.get();
        slot.histogram.fill(0);
        for (std::uint32_t y = 0; y < slot.height; ++y) {
            const auto* in = rowOf<std::uint16_t>(data(), inStride, y);
            std::uint8_t* out = work.data() + outStride * y;
            for (std::uint32_t x = 0; x < slot.width; ++x, in += 3, out += 3) {
                const int s0 = std::max(0, in[0] - offset), s1 = std::max(0, in[1] - offset);
                const int s2 = std::max(0, in[2] - offset);
                // Each output channel is the sum of three look-ups, one for each input channel.
                // The tables run backwards: output c and input i use table 8 - 3c - i. The clamp
                // keeps the sum a valid index into the tone table.
                const int mapped[3] = {std::clamp(t[8][s0] + t[7][s1] + t[6][s2], 0, 65535),
                                       std::clamp(t[5][s0] + t[4][s1] + t[3][s2], 0, 65535),
                                       std::clamp(t[2][s0] + t[1][s1] + t[0][s2], 0, 65535)};
                for (int c = 0; c < 3; ++c) {
                    // The level is counted before the tone curve, as in the 24-bit path, with all
                    // three channels in one histogram. The high byte of at most 65535 is at most
                    // 255.
                    ++slot.histogram[mapped[c] >> 8];
                    out[c] = static_cast<std::uint8_t>(tone[mapped[c]] >> 8);
                }
            }
        }
        slot.histogramFilled = true;
        swap();
        slot.bitsPerPixel = 24;
    }

    void processColour(std::uint8_t mosaic)
    {
        const int black = blackLevel(type, camera.baseGainCompensation);
        // Needs the mosaic samples, so it must come before the demosaic replaces them.
        takeRequestedWhiteBalance(camera, data(), w(), h(), bpp(), mosaic, black);
        const bool deep = slot.bitsPerPixel == 16;
        const bool halfSize = type == 0x30600 && camera.mode == 20;
        // A 48-bit frame takes twice the frame buffer size.
        const std::size_t demosaicBytes = (deep ? 2 : 1) * std::size_t{frameBufferSize(type)};
        if (work.size() < demosaicBytes) work.allocate(demosaicBytes);
        qImgFunc_4116767A(data(), w(), h(), bpp(), work.data(), mosaic, halfSize ? 40 : 20);
        // The slot's buffer is the demosaic's input, so it may be reallocated only now. After the
        // swap it is the work buffer, and the following steps need it as large as the other one.
        if (slot.buffer.size() < demosaicBytes) slot.buffer.allocate(demosaicBytes);
        swap();
        // From 8 to 24 or from 16 to 48 bits; the test of depth for the buffer sizes had to come
        // before this.
        slot.bitsPerPixel *= 3;
        if (halfSize) {
            slot.width /= 2;
            slot.height /= 2;
        }
        sharpen(resizeLive());
        // The tables must be current before either look-up below reads them.
        rebuildColourTables(camera, true);
        if (slot.bitsPerPixel == 24) lookUpColourOnTaskPool(camera, slot);
        else apply48();
    }

    template <typename Sample>
    void sumBlocks(std::uint32_t k, bool mean)
    {
        // Columns and rows that do not fill a whole block are dropped. With k = 3, 4608 x 3456
        // becomes 1536 x 1152.
        const std::uint32_t outW = slot.width / k, outH = slot.height / k;
        const std::size_t inStride = strideOf(slot.width, slot.bitsPerPixel), outStride = strideOf(outW, slot.bitsPerPixel);
        const std::uint32_t top = sizeof(Sample) == 1 ? 255 : 65535;
        for (std::uint32_t y = 0; y < outH; ++y) {
            Sample* out = rowOf<Sample>(work.data(), outStride, y);
            for (std::uint32_t x = 0; x < outW; ++x) {
                std::uint32_t sum = 0;
                for (std::uint32_t dy = 0; dy < k; ++dy) {
                    const Sample* in = rowOf<Sample>(data(), inStride, y * k + dy);
                    for (std::uint32_t dx = 0; dx < k; ++dx) sum += in[x * k + dx];
                }
                // A sum saturates instead of wrapping: four 8-bit samples of 100 give 255, while
                // their mean gives 100. Even nine samples of 65535 add up to 589815, well within
                // 32 bits.
                out[x] = static_cast<Sample>(mean ? sum / (k * k) : std::min(sum, top));
            }
        }
        swap();
        slot.width = outW;
        slot.height = outH;
    }

    void countHistogram()
    {
        if (slot.bitsPerPixel == 8) {
            qImgGetLevelStats(data(), w(), h(), 8, slot.histogram.data(), 0, 0, 0);
        } else {
            // 16-bit samples count by their high byte.
            slot.histogram.fill(0);
            const std::size_t stride = strideOf(slot.width, 16);
            for (std::uint32_t y = 0; y < slot.height; ++y) {
                const auto* row = rowOf<std::uint16_t>(data(), stride, y);
                for (std::uint32_t x = 0; x < slot.width; ++x) ++slot.histogram[row[x] >> 8];
            }
        }
        slot.histogramFilled = true;
    }

    // The tone curve comes first, so binning and histogram see toned levels, unlike in the colour
    // path. The count also precedes the live resize, so it covers the full binned frame.
    void processMonochrome()
    {
        rebuildMonochromeTables(camera, true);
        const PipelineTables& tables = camera.tables;
        const std::size_t stride = strideOf(slot.width, slot.bitsPerPixel);
        for (std::uint32_t y = 0; y < slot.height; ++y) {
            if (slot.bitsPerPixel == 8) {
                std::uint8_t* row = data() + stride * y;
                for (std::uint32_t x = 0; x < slot.width; ++x) row[x] = tables.toneA8[row[x]];
            } else {
                auto* row = rowOf<std::uint16_t>(data(), stride, y);
                for (std::uint32_t x = 0; x < slot.width; ++x) row[x] = tables.toneA16[row[x]];
            }
        }
        const std::uint8_t mode = camera.mode;
        const bool deep = slot.bitsPerPixel == 16;
        // This type averages its blocks and keeps the brightness; the types below add theirs up,
        // which brightens the image until it saturates.
        if (type == 0x30601 && mode == 20) {
            deep ? sumBlocks<std::uint16_t>(2, true) : sumBlocks<std::uint8_t>(2, true);
        } else if ((type == 0xB1601 || type == 0xC1600 || type == 0xC1000) && (mode == 20 || mode == 21)) {
            const std::uint32_t k = mode == 20 ? 2 : 3;
            deep ? sumBlocks<std::uint16_t>(k, false) : sumBlocks<std::uint8_t>(k, false);
        }
        if (slot.statisticsWanted) countHistogram();
        resizeLive();
    }

    void run()
    {
        rearrangeReadout();
        // Raw output still has its readout rearranged, but is neither cropped nor filtered.
        if (camera.rawOutput) return;
        if (isFamilyA(type) && live) {
            // The reduction to 8 bits must follow the rearrangement, which for 0xA0500 and 0xA0600
            // acts only on 16-bit frames.
            qImgAdaptBpp(data(), w(), h(), 16, work.data(), 8);
            swap();
            slot.bitsPerPixel = 8;
        }
        cropActiveArea();
        if (type == 0xA0604) joinBlocks0604();
        const std::uint8_t mosaic = demosaicMode(type, camera.depth, outputSize(camera));
        // This filter is for live frames and the next for stills, so no frame gets both. Both work
        // on sensor samples, before demosaic or tone curve.
        if ((isFamily3(type) || isFamilyBOrC(type)) && live && camera.exposure <= kLiveNoiseFilterMaxExposure &&
            slot.bitsPerPixel == 8)
            filterLiveNoise(mosaic);
        if (!live && (camera.thermalNoiseRemoval || camera.exposure >= kLongExposureMs)) removeThermalNoise(mosaic);
        if (mosaic != 0) processColour(mosaic);
        else processMonochrome();
    }
};

}  // namespace

// The work buffer stays with the camera between frames and is enlarged only when too small. As it
// is shared, two frames of one camera must not run through here at the same time.
void runSecondRoadPipeline(Camera& camera, FrameSlot& slot)
{
    const std::size_t workBytes = frameBufferSize(camera.type);
    if (camera.pipelineWork.size() < workBytes) camera.pipelineWork.allocate(workBytes);
    Pipeline pipeline{camera, slot, camera.pipelineWork};
    pipeline.run();
}

}  // namespace qcam
