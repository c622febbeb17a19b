// The first-road pipeline's sensor corrections: line defects, readout order and byte
// order, software binning, band filters, line doubling, dark level, trimming, crop, row
// balance, thermal noise and defect columns. Tone and colour follow (ToneAndColour.cpp).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <platform/Bands.h>
#include <qImg/qImg.h>

#include "FirstRoadSteps.h"
#include "Pipelines.h"
#include "SampleRows.h"
#include "TypeCodes.h"

namespace qcam {

namespace firstroad {

namespace {

bool isBinning(std::uint8_t binX, std::uint8_t binY, std::uint8_t b)
{
    return binX == b && binY == b;
}

}  // namespace

// Each result reads {fields, byteSwap, factor}: whether the rows arrive as two fields, whether
// 16-bit samples come high byte first, and how many samples across are averaged into one.
// rebuildReadout acts on all three.
ReadoutSwitches readoutSwitches(qCamType type, FrameSize size, std::uint8_t binX, std::uint8_t binY,
                                std::uint32_t bpp)
{
    const bool bin1 = isBinning(binX, binY, 1), bin4 = isBinning(binX, binY, 4);
    switch (type) {
    case 0x10300:
        if (size == FrameSize{640, 480}) return {false, false, 2};
        if (size == FrameSize{1024, 768}) return {true, false, 2};
        if (size == FrameSize{2048, 1536}) return {true, false, 1};
        return {};
    case 0x10500:
        if (size == FrameSize{640, 480} || size == FrameSize{1280, 960}) return {false, false, 2};
        if (size == FrameSize{2560, 1920}) return {true, false, 1};
        return {};
    case 0x20000: return {bin1, true, 1};
    case 0x20100: case 0x20104: case 0x20105: case 0x20108: case 0x20300: case 0x20400: case 0x20610:
    case 0x20611: case 0x20900:
        return {false, true, bin4 ? 2u : 1u};
    // Binned 4 x 4 in the camera already: its raw image is no wider than the frame.
    case 0x20804: return {false, true, 1};
    case 0x20600: return {bin1, true, bin4 ? 2u : 1u};
    case 0x60800: return {false, true, isBinning(binX, binY, 2) ? 2u : 1u};
    default: break;
    }
    // The averaging is across columns only, by binX. The floor of 1 matters because rebuildRows
    // divides the width by the factor.
    if (isFamily5Or90600(type)) return {false, bpp == 16, std::max<std::uint32_t>(binX, 1)};
    return {};
}

namespace {

template <typename Sample>
Sample readSample(const std::uint8_t* row, std::size_t index, bool bigEndian)
{
    if constexpr (sizeof(Sample) == 1) {
        return row[index];
    } else {
        const std::uint8_t* bytes = row + 2 * index;
        // Assembling from single bytes works at any address and on any host byte order: the bytes
        // 0x12, 0x34 give 0x1234 when bigEndian is set, otherwise 0x3412.
        return static_cast<Sample>(bigEndian ? bytes[0] << 8 | bytes[1] : bytes[1] << 8 | bytes[0]);
    }
}

template <typename Sample>
void rebuildRows(Frame& frame, const ReadoutSwitches& switches, bool colour)
{
    const std::uint32_t w = frame.w, h = frame.h, f = switches.factor, outW = w / f;
    // Input rows lie end to end without padding, while output rows use the padded stride, so the
    // two offsets must not be mixed up.
    const std::size_t packed = std::size_t{w} * sizeof(Sample);
    const std::size_t outStride = strideOf(outW, frame.bpp);
    for (std::uint32_t y = 0; y < h; ++y) {
        // The first half of the input holds the even rows, the second half the odd ones. With 8
        // rows, output rows 0, 1, 2, 3 come from input rows 0, 4, 1, 5. The mapping relies on an
        // even row count.
        const std::uint32_t source = switches.fields ? (y % 2 == 0 ? y / 2 : h / 2 + y / 2) : y;
        const std::uint8_t* in = frame.data() + packed * source;
        auto* out = rowOf<Sample>(frame.work.data(), outStride, y);
        if (f == 1) {
            if (sizeof(Sample) == 1 || !switches.byteSwap) {
                std::memcpy(out, in, packed);
                continue;
            }
            // swapBytesOfRow returns the first column it left undone, and the loop finishes the
            // row from there.
            for (std::uint32_t x = swapBytesOfRow(in, w, frame.work.data() + outStride * y); x < w; ++x)
                out[x] = readSample<Sample>(in, x, true);
            continue;
        }
        for (std::uint32_t x = 0; x < outW; ++x) {
            // Colour sensors average the samples of one mosaic colour (every second one).
            const std::uint32_t first = colour ? (x / 2) * 2 * f + (x % 2) : x * f;
            const std::uint32_t step = colour ? 2 : 1;
            std::uint32_t sum = 0;
            for (std::uint32_t i = 0; i < f; ++i) sum += readSample<Sample>(in, first + i * step, switches.byteSwap);
            out[x] = static_cast<Sample>(sum / f);
        }
    }
    frame.swap();
    frame.w = outW;
}

}  // namespace

// Step 3: readout order, byte order, software binning; the frame leaves with padded rows.
void rebuildReadout(Frame& frame, const ReadoutSwitches& switches, bool colour)
{
    // Returning early is correct only if packed rows already equal padded ones. An 8-bit row of
    // 642 samples is not a multiple of 4 bytes and has to be copied even when nothing else
    // changes.
    const bool rowsAligned = std::size_t{frame.w} * frame.bpp / 8 % 4 == 0;
    if (!switches.fields && !switches.byteSwap && switches.factor == 1 && rowsAligned) return;
    if (frame.bpp == 8) rebuildRows<std::uint8_t>(frame, switches, colour);
    else rebuildRows<std::uint16_t>(frame, switches, colour);
}

namespace {

// Step 2 (0x90600): bright or dark horizontal lines are filled from the rows around them.
template <typename Sample>
void repairLineDefects(Frame& frame)
{
    const std::uint32_t w = frame.w, h = frame.h;
    const std::size_t stride = frame.stride();
    const std::int64_t limit = sizeof(Sample) == 1 ? 255 : 65535;
    // The copy carries over the borders and every sample without a defect. Detection keeps reading
    // the unchanged frame, so a repaired sample never influences the test of the next one.
    std::copy(frame.data(), frame.data() + stride * h, frame.work.data());
    for (std::uint32_t y = 1; y + 1 < h; ++y) {
        const Sample* up = rowOf<Sample>(frame.data(), stride, y - 1);
        const Sample* row = rowOf<Sample>(frame.data(), stride, y);
        const Sample* down = rowOf<Sample>(frame.data(), stride, y + 1);
        Sample* out = rowOf<Sample>(frame.work.data(), stride, y);
        for (std::uint32_t x = 1; x + 1 < w; ++x) {
            const std::int64_t sides = std::int64_t{row[x - 1]} + row[x + 1];
            // This equals the sum of three samples in the row minus the sum of the three above
            // them; lower does the same with the row below.
            const std::int64_t upper = row[x] - (std::int64_t{up[x - 1]} + up[x] + up[x + 1]) + sides;
            const std::int64_t lower = row[x] - (std::int64_t{down[x - 1]} + down[x] + down[x + 1]) + sides;
            // Both differences must pass the limit with the same sign, so a plain edge between a
            // bright and a dark area is left alone. In 8 bits, three samples of 200 between rows
            // of 100 differ by 300 on both sides, more than 255, and all three become 100.
            if ((upper > limit && lower > limit) || (upper < -limit && lower < -limit))
                for (std::uint32_t i = x - 1; i <= x + 1; ++i) out[i] = static_cast<Sample>((up[i] + down[i]) / 2);
        }
    }
    frame.swap();
}

// The size-3 noise filter over horizontal bands, one thread per band.
void filterBands(std::uint8_t* buffer, std::uint32_t w, std::uint32_t h, std::uint32_t bpp, std::uint32_t workers)
{
    const std::size_t stride = strideOf(w, bpp);
    // At least one band even if workers is 0, and no more bands than rows, so that each band has a
    // row to filter.
    const std::uint32_t bands = std::max(1u, std::min(workers, h));
    platform::runBands(static_cast<int>(bands), {}, [=](int firstBand, int endBand) {
        for (std::uint32_t i = static_cast<std::uint32_t>(firstBand); i != static_cast<std::uint32_t>(endBand); ++i) {
            // A band ends where the next begins, so the rows are covered without gap or overlap:
            // 1000 rows in 3 bands split at 333 and 666. The filter gets each band as an image of
            // its own, so the worker count decides where the seams lie.
            const std::uint32_t first = i * h / bands, last = (i + 1) * h / bands;
            std::uint8_t* band = buffer + stride * first;
            qImgFunc_E1AA358C(band, static_cast<int>(w), static_cast<int>(last - first), static_cast<int>(bpp), band, 3);
        }
    });
}

// Step 5 (0x50101, 0x90600): the camera reads every second row; the rows between are means.
template <typename Sample>
void doubleLines(Frame& frame)
{
    const std::uint32_t w = frame.w, h = frame.h;
    const std::size_t stride = frame.stride();
    // Source row y goes to output row 2y, and its mean with the next row to 2y + 1. Three source
    // rows thus fill outputs 0 to 3 here, and the loop after this one fills 4 and 5 with the last
    // source row. The frame needs at least one row, since h - 1 is unsigned, and the work buffer
    // must hold twice the rows.
    for (std::uint32_t y = 0; y + 1 < h; ++y) {
        const Sample* row = rowOf<Sample>(frame.data(), stride, y);
        const Sample* next = rowOf<Sample>(frame.data(), stride, y + 1);
        std::copy(row, row + w, rowOf<Sample>(frame.work.data(), stride, 2 * y));
        Sample* between = rowOf<Sample>(frame.work.data(), stride, 2 * y + 1);
        for (std::uint32_t x = 0; x + 1 < w; ++x) between[x] = static_cast<Sample>((row[x] + next[x]) / 2);
        between[w - 1] = row[w - 1];
    }
    // The last source row closes the doubled frame.
    const Sample* last = rowOf<Sample>(frame.data(), stride, h - 1);
    for (std::uint32_t y = 2 * h - 2; y < 2 * h; ++y) std::copy(last, last + w, rowOf<Sample>(frame.work.data(), stride, y));
    frame.swap();
    frame.h = 2 * h;
}

}  // namespace

// Step 8 (family 2): the dark level of the masked columns is brought to 512.
void clampDarkLevel(Frame& frame, std::uint8_t binX)
{
    // Twenty sensor columns, fewer when binned: binning 2 leaves 10 and binning 4 leaves 5. Column
    // 0 is left out of the sum, which is why the check below asks for columns + 1.
    const std::uint32_t columns = binX > 0 ? 20u / binX : 0u;
    const std::uint32_t rowsEnd = frame.h / 2;
    // Sampling runs from row 20 to the middle of the frame, so a frame too short for that would
    // make the divisor of the mean zero.
    if (rowsEnd <= 20 || columns == 0 || columns + 1 > frame.w) return;
    const std::size_t stride = frame.stride();
    std::uint64_t sum = 0;
    for (std::uint32_t y = 20; y < rowsEnd; ++y) {
        const auto* row = rowOf<std::uint16_t>(frame.data(), stride, y);
        for (std::uint32_t x = 1; x <= columns; ++x) sum += row[x];
    }
    const auto mean = static_cast<std::int32_t>(sum / (std::uint64_t{columns} * (rowsEnd - 20)));
    // A mean of 600 gives a shift of 88: a sample of 1000 becomes 912, and one of 50 is held at 0
    // instead of wrapping. A mean below 512 makes the shift negative and raises the samples.
    const std::int32_t shift = mean - 512;
    for (std::uint32_t y = 0; y < frame.h; ++y) {
        auto* row = rowOf<std::uint16_t>(frame.data(), stride, y);
        for (std::uint32_t x = shiftRow(row, frame.w, shift); x < frame.w; ++x) {
            const std::int32_t value = row[x] - shift;
            row[x] = static_cast<std::uint16_t>(value < 0 ? 0 : value > 65535 ? 65535 : value);
        }
    }
}

namespace {

// Step 9 (0x40110 with line-noise removal): each row's dark level from its masked ends.
void trimRows40110(Frame& frame, std::uint32_t requestedWidth, std::uint8_t gain)
{
    constexpr std::uint32_t kSensorRow = kLineNoiseRowWidth;
    // Guards both ends: a narrower frame lacks the end columns read below, and a wider request
    // would make the unsigned subtraction for first wrap.
    if (frame.w < kSensorRow || requestedWidth > kSensorRow) return;
    const std::size_t inStride = frame.stride(), outStride = strideOf(requestedWidth, 8);
    const int snap = gain <= 80 ? 245 : 200;
    const std::uint32_t first = (kSensorRow - requestedWidth) / 2;
    for (std::uint32_t y = 0; y < frame.h; ++y) {
        const std::uint8_t* in = frame.data() + inStride * y;
        int dark = 0;
        // Fourteen samples on the left and six on the right make the 20 that the sum is divided
        // by. Working row by row removes an offset that differs from one row to the next.
        for (int x = 0; x <= 13; ++x) dark += in[x];
        for (int x = 1305; x <= 1310; ++x) dark += in[x];
        dark /= 20;
        std::uint8_t* out = frame.work.data() + outStride * y;
        for (std::uint32_t x = 0; x < requestedWidth; ++x) {
            // The dark level is moved to 10, not 0, so noise below it is kept: with dark at 30 a
            // sample of 100 becomes 80. Results above snap jump to 255, and snap is lower for
            // gains over 80.
            const int v = std::clamp(in[first + x] - dark + 10, 0, 255);
            out[x] = static_cast<std::uint8_t>(v > snap ? 255 : v);
        }
    }
    frame.swap();
    frame.w = requestedWidth;
}

// One crop origin for an inclusive range of types. cropOrigin takes the first row that matches by
// either rule, and with no match the area starts at 0, 0.
struct CropRow {
    qCamType firstType, lastType;
    FrameSize size;        // the requested size, or
    std::uint8_t binning;  // the binning (0: the row matches by size)
    std::uint32_t x, y;
};

// clang-format off
constexpr CropRow kCrops[] = {
    {0x10100, 0x10111, {640, 480}, 0, 410, 0}, {0x10100, 0x10111, {1360, 1024}, 0, 50, 18},
    {0x10300, 0x10300, {640, 480}, 0, 224, 0}, {0x10300, 0x10300, {1024, 768}, 0, 32, 10},
    {0x10300, 0x10300, {2048, 1536}, 0, 64, 18},
    {0x10500, 0x10500, {640, 480}, 0, 352, 0}, {0x10500, 0x10500, {1280, 960}, 0, 32, 14},
    {0x10500, 0x10500, {2560, 1920}, 0, 66, 28},
    {0x20000, 0x20000, {}, 1, 32, 14}, {0x20000, 0x20000, {}, 2, 20, 7},
    {0x20100, 0x20108, {}, 1, 40, 12}, {0x20100, 0x20108, {}, 2, 20, 6}, {0x20100, 0x20108, {}, 4, 10, 3},
    {0x20300, 0x20300, {}, 1, 54, 26}, {0x20300, 0x20300, {}, 2, 31, 12}, {0x20300, 0x20300, {}, 4, 15, 5},
    {0x20400, 0x20400, {}, 1, 50, 12}, {0x20400, 0x20400, {}, 2, 32, 8}, {0x20400, 0x20400, {}, 4, 16, 4},
    {0x20600, 0x20600, {}, 1, 60, 6}, {0x20600, 0x20600, {}, 2, 35, 3}, {0x20600, 0x20600, {}, 4, 18, 2},
    {0x20610, 0x20611, {}, 1, 52, 22}, {0x20610, 0x20611, {}, 2, 31, 11}, {0x20610, 0x20611, {}, 4, 15, 6},
    {0x20800, 0x20800, {}, 1, 40, 40}, {0x20800, 0x20800, {}, 2, 20, 20}, {0x20800, 0x20800, {}, 3, 14, 14},
    {0x20800, 0x20800, {}, 4, 10, 10},
    {0x20804, 0x20804, {}, 1, 40, 40}, {0x20804, 0x20804, {}, 2, 20, 20}, {0x20804, 0x20804, {}, 4, 10, 10},
    {0x20900, 0x20900, {}, 1, 54, 24}, {0x20900, 0x20900, {}, 2, 32, 12}, {0x20900, 0x20900, {}, 4, 16, 6},
    {0x50100, 0x50101, {}, 1, 56, 20}, {0x50100, 0x50101, {}, 2, 28, 10},
    {0x50300, 0x50301, {}, 1, 24, 24},
    {0x50600, 0x50601, {}, 1, 24, 24}, {0x50600, 0x50601, {}, 2, 12, 12}, {0x50600, 0x50601, {}, 3, 8, 8},
    {0x50600, 0x50601, {}, 4, 6, 6},
    {0x90600, 0x90600, {}, 1, 64, 22}, {0x90600, 0x90600, {}, 2, 32, 10},
};
// clang-format on

void cropOrigin(qCamType type, FrameSize requested, std::uint8_t binX, std::uint8_t binY, std::uint32_t& x,
                std::uint32_t& y)
{
    x = y = 0;
    for (const CropRow& row : kCrops) {
        if (type < row.firstType || type > row.lastType) continue;
        const bool matches = row.binning == 0 ? row.size == requested : isBinning(binX, binY, row.binning);
        if (matches) {
            x = row.x;
            y = row.y;
            return;
        }
    }
}

}  // namespace

// Step 10. The area is kept inside the frame: an origin that would reach past it moves in.
void cropToRequested(Frame& frame, qCamType type, FrameSize requested, std::uint8_t binX, std::uint8_t binY)
{
    if (frame.w == requested.width && frame.h == requested.height) return;
    // A frame smaller than the request, or an empty request, leaves the frame as it is, so the
    // caller cannot count on the requested size afterwards. The check also keeps the subtractions
    // below from wrapping.
    if (requested.width > frame.w || requested.height > frame.h || requested.width == 0 || requested.height == 0)
        return;
    std::uint32_t x, y;
    cropOrigin(type, requested, binX, binY, x, y);
    // With a frame 2600 wide, a request of 2592 and a table origin of 24, only 8 columns are
    // spare, so x becomes 8.
    x = std::min(x, frame.w - requested.width);
    y = std::min(y, frame.h - requested.height);
    qImgCrop(frame.data(), static_cast<int>(frame.w), static_cast<int>(frame.h), static_cast<int>(frame.bpp),
             frame.work.data(), static_cast<int>(x), static_cast<int>(y), static_cast<int>(requested.width),
             static_cast<int>(requested.height));
    frame.swap();
    frame.w = requested.width;
    frame.h = requested.height;
}

// Step 11 (0x20000): the odd rows are scaled to the level of the even rows, each sample by
// the ratio in double precision as the table of products would hold it.
void balanceRowPairs(Frame& frame)
{
    const std::size_t stride = frame.stride();
    std::uint64_t even = 0, odd = 0;
    const auto addUp = [&](std::uint32_t y, std::uint64_t& sum) {
        const auto* row = rowOf<std::uint16_t>(frame.data(), stride, y);
        // addRow returns the first column it has not summed, and the loop adds the rest.
        for (std::uint32_t x = addRow(row, frame.w, sum); x < frame.w; ++x) sum += row[x];
    };
    // Only whole pairs count, so both sums cover the same number of rows; the last row of an
    // odd-height frame is neither summed nor scaled.
    for (std::uint32_t pair = 0; pair < frame.h / 2; ++pair) {
        addUp(2 * pair, even);
        addUp(2 * pair + 1, odd);
    }
    // All odd rows black: there is no ratio to form, and the division would be by zero.
    if (odd == 0) return;
    const double ratio = static_cast<double>(even) / static_cast<double>(odd);
    // Bottom up: the rows the sums read last are still in the cache.
    for (std::uint32_t y = frame.h / 2 * 2; y > 1; y -= 2) {
        auto* row = rowOf<std::uint16_t>(frame.data(), stride, y - 1);
        for (std::uint32_t x = scaleRow(row, frame.w, ratio); x < frame.w; ++x)
            row[x] = static_cast<std::uint16_t>(std::min(std::trunc(row[x] * ratio), 65535.0));
    }
}

namespace {

// Step 12: the noise filter over the frame, or over each mosaic plane of a colour frame.
void removeThermalNoise(Frame& frame, std::uint8_t mosaic, std::uint32_t workers)
{
    if (mosaic == 0) {
        filterBands(frame.data(), frame.w, frame.h, frame.bpp, workers);
        return;
    }
    const int w = static_cast<int>(frame.w), h = static_cast<int>(frame.h), bpp = static_cast<int>(frame.bpp);
    // In a colour frame direct neighbours belong to different mosaic colours, so filtering it as
    // one image would mix them. Each of the four planes has half the width and height and its own
    // padded stride.
    const std::size_t planeBytes = strideOf(frame.w / 2, frame.bpp) * (frame.h / 2);
    std::vector<ByteBuffer> planes(4);
    for (ByteBuffer& plane : planes) plane.allocate(planeBytes);
    qImgFunc_04A1D286(frame.data(), w, h, bpp, mosaic, planes[0].data(), planes[1].data(), planes[2].data(),
                      planes[3].data());
    for (ByteBuffer& plane : planes) qImgFunc_E1AA358C(plane.data(), w / 2, h / 2, bpp, plane.data(), 3);
    qImgFunc_3BB3ED86(frame.data(), w, h, bpp, mosaic, planes[0].data(), planes[1].data(), planes[2].data(),
                      planes[3].data());
}

}  // namespace

// Step 13 (0x20800, 0x20804): the defect columns of the binning become their neighbours' mean.
void repairDefectColumns(Frame& frame, const Camera& camera, std::uint8_t binX, std::uint8_t binY)
{
    static constexpr std::uint8_t kGroupBinnings[6] = {1, 2, 3, 4, 6, 8};
    // The position in kGroupBinnings selects the column list: binning 4 is at index 3. Unequal
    // binnings, or one not in the table, have no list and nothing is repaired.
    const auto group = std::find(std::begin(kGroupBinnings), std::end(kGroupBinnings), binX);
    if (binX != binY || group == std::end(kGroupBinnings)) return;
    const std::size_t stride = frame.stride();
    for (std::uint32_t column : camera.defectColumns[group - std::begin(kGroupBinnings)]) {
        // The first and last columns lack a neighbour on one side and are skipped; this also drops
        // columns outside the frame.
        if (column == 0 || column + 1 >= frame.w) continue;
        for (std::uint32_t y = 0; y < frame.h; ++y) {
            auto* row = rowOf<std::uint16_t>(frame.data(), stride, y);
            // The row changes in place, so if columns 7 and 8 are listed in that order, the mean
            // for 8 already uses the repaired 7.
            row[column] = static_cast<std::uint16_t>((row[column - 1] + row[column + 1]) / 2);
        }
    }
}

}  // namespace firstroad

using namespace firstroad;

// Runs the corrections in a fixed order on a Frame that pairs the slot's buffer with the camera's
// work buffer. Steps that cannot work in place write to the work buffer and swap, so a pointer
// taken from frame.data() is no longer current after such a step. Steps also change frame.w and
// frame.h, and later ones depend on this. The work buffer belongs to the camera, so two frames of
// one camera must not be processed at the same time.
void runFirstRoadPipeline(Camera& camera, FrameSlot& slot, std::uint8_t binX, std::uint8_t binY,
                          std::uint32_t width, std::uint32_t height)
{
    const qCamType type = camera.type;
    const FrameSize requested{width, height};
    const std::uint8_t mosaic = demosaicMode(type, camera.depth, requested);
    const bool live = camera.continuous;
    ByteBuffer& work = camera.pipelineWork;
    // The buffer is kept between frames and only ever replaced by a larger one, which spares an
    // allocation per frame.
    if (work.size() < frameBufferSize(type)) work.allocate(frameBufferSize(type));
    Frame frame{slot, work};
    const bool deep = frame.bpp == 16;

    if (type == 0x90600) deep ? repairLineDefects<std::uint16_t>(frame) : repairLineDefects<std::uint8_t>(frame);
    rebuildReadout(frame, readoutSwitches(type, requested, binX, binY, frame.bpp), mosaic != 0);
    // Filters before doubleLines, while the rows are still the ones read out and not means of each
    // other. It is left out for live frames.
    if (type == 0x90600 && !live) filterBands(frame.data(), frame.w, frame.h, frame.bpp, camera.workerCount);
    if (type == 0x50101 || type == 0x90600) deep ? doubleLines<std::uint16_t>(frame) : doubleLines<std::uint8_t>(frame);
    // Row 0 is overwritten with a copy of row 1; the height check ensures that row 1 exists.
    if (isFamily1(type) && requested == FrameSize{640, 480} && frame.h > 1)
        std::copy(frame.data() + frame.stride(), frame.data() + 2 * frame.stride(), frame.data());
    // Cleared before the raw exit, so that a raw frame does not carry the counts of an earlier
    // frame in the slot.
    slot.histogram.fill(0);
    // Raw output has its rows and bytes in order but is not cropped, so it may be larger than the
    // requested size.
    if (camera.rawOutput) return;

    // Has to come before the crop, which can cut off the masked columns at the left edge that the
    // dark level is measured from.
    if (isFamily2(type) && deep) clampDarkLevel(frame, binX);
    if (type == 0x40110 && frame.w != width) trimRows40110(frame, width, camera.gain);
    cropToRequested(frame, type, requested, binX, binY);
    if (type == 0x20000 && deep) balanceRowPairs(frame);
    // 0x90600 is excluded because its filter already ran above, before the lines were doubled.
    if (camera.thermalNoiseRemoval && !live && type != 0x50101 && type != 0x90600)
        removeThermalNoise(frame, mosaic, camera.workerCount);
    // After the crop, so the listed columns are counted in the cropped frame.
    if ((type == 0x20800 || type == 0x20804) && deep) repairDefectColumns(frame, camera, binX, binY);
    runToneAndColour(camera, slot, work);
}

}  // namespace qcam
