// The frame preparation of the qGigE cameras of the second road: 0x60100 is binned by
// sums and sharpened; 0x60500 is cropped, tested for a colour mosaic, turned into grey,
// filtered and sharpened. The frame's histogram is counted for automatic exposure.

#include <algorithm>

#include <qImg/qImg.h>

#include "FrameAccess.h"
#include "Pipelines.h"

namespace qcam {

namespace {

// A slot of this width still holds the raw sensor frame; prepareGigESecondRoad tests for it.
constexpr std::uint32_t kSensorRow = 2820;  // samples per sensor row
constexpr std::uint32_t kFirstRow = 10, kFirstColumn = 60;
constexpr int kMosaicBlocksNeeded = 500;
constexpr int kMosaicContrast = 3;

// Adds each 2x2 block into one sample, limited to 255: four samples of 50 give 200, four of 100
// give 255. The caller gives the input stride, since raw rows are 2820 bytes apart; output rows
// are padded to 4 bytes.
void sumBlocks2x2(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out, std::uint32_t outWidth,
                  std::uint32_t outHeight)
{
    const std::size_t outStride = strideOf(outWidth, 8);
    for (std::uint32_t y = 0; y < outHeight; ++y) {
        const std::uint8_t* a = in + inStride * (2 * y);
        const std::uint8_t* b = a + inStride;
        std::uint8_t* row = out + outStride * y;
        for (std::uint32_t x = 0; x < outWidth; ++x) {
            const int sum = a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1];
            row[x] = static_cast<std::uint8_t>(std::min(sum, 255));
        }
    }
}

void prepare60100(Camera& camera, FrameSlot& slot)
{
    constexpr std::uint32_t kWidth = 1368, kHeight = 918;
    const bool live = camera.continuous;
    const std::uint8_t mode = camera.mode;
    ByteBuffer work(frameBufferSize(camera.type));
    // The picture starts 10 rows and 60 columns into the raw frame, at byte 28260. The sums cover
    // 2736 x 1836 samples from there.
    sumBlocks2x2(slot.buffer.data() + kSensorRow * kFirstRow + kFirstColumn, kSensorRow, work.data(), kWidth, kHeight);
    if (!live) qImgFunc_E1AA358C(work.data(), kWidth, kHeight, 8, work.data(), 3);
    if (mode == 10) {
        slot.buffer.swap(work);
        slot.width = kWidth;
        slot.height = kHeight;
    } else if (mode == 20) {
        // The raw samples are no longer needed once work holds the first sums, so the slot's
        // buffer takes the second binning directly, 684 x 459, without a swap.
        sumBlocks2x2(work.data(), strideOf(kWidth, 8), slot.buffer.data(), kWidth / 2, kHeight / 2);
        slot.width = kWidth / 2;
        slot.height = kHeight / 2;
    }
    qImgFunc_4AA867D1(slot.buffer.data(), static_cast<int>(slot.width), static_cast<int>(slot.height), 8,
                      slot.buffer.data(), 1.0);
}

// A block counts as mosaic when at each of its sites one colour position stands clearly
// above another.
bool blockShowsMosaic(const std::uint8_t* frame, std::size_t stride, std::uint32_t top, std::uint32_t left)
{
    // Sums over the block's 16 sites of 2x2 samples: p and q are the first two samples of the even
    // row, s the second sample of the odd row. The fourth sample is not read.
    int p = 0, q = 0, s = 0;
    for (std::uint32_t y = 0; y < 8; y += 2)
        for (std::uint32_t x = 0; x < 8; x += 2) {
            const std::uint8_t* even = frame + stride * (top + y) + left + x;
            p += even[0];
            q += even[1];
            s += even[stride + 1];
        }
    // The sums pick which positions to compare. With p 1600, q 2400 and s 1280, high is Q and low
    // is S. Three equal sums pick P for both, so a flat block fails at its first site below.
    enum { P, Q, S } high, low;
    high = q > p ? (q >= s ? Q : S) : P;
    if (q < p) low = q <= s ? Q : S;
    else low = p <= s ? P : S;
    const std::size_t offsets[3] = {0, 1, stride + 1};
    for (std::uint32_t y = 0; y < 8; y += 2)
        for (std::uint32_t x = 0; x < 8; x += 2) {
            const std::uint8_t* site = frame + stride * (top + y) + left + x;
            // One site with a difference under 3 rejects the block: 102 against 100 fails, 103
            // against 100 passes. Demanding it at every site keeps a plain edge or noise from
            // counting easily.
            if (site[offsets[high]] < site[offsets[low]] + kMosaicContrast) return false;
        }
    return true;
}

// Counts 8x8 blocks and stops at the 500th that shows a mosaic. The outermost blocks are left out:
// the test covers rows 8 to 1823 and columns 8 to 2727 of the 2736 x 1836 picture.
bool showsMosaic(const std::uint8_t* frame, std::size_t stride)
{
    int counted = 0;
    for (std::uint32_t blockRow = 1; blockRow <= 227; ++blockRow)
        for (std::uint32_t blockColumn = 1; blockColumn <= 340; ++blockColumn)
            if (blockShowsMosaic(frame, stride, blockRow * 8, blockColumn * 8) && ++counted >= kMosaicBlocksNeeded)
                return true;
    return false;
}

void prepare60500(Camera& camera, FrameSlot& slot)
{
    constexpr std::uint32_t kWidth = 2736, kHeight = 1836;
    const bool live = camera.continuous;
    ByteBuffer frame(frameBufferSize(camera.type));
    qImgCrop(slot.buffer.data(), kSensorRow, static_cast<int>(slot.height), 8, frame.data(), kFirstColumn, kFirstRow,
             kWidth, kHeight);
    // From here the slot's buffer is only working space, as the crop has copied out what is
    // needed. The name stays bound to the slot's buffer through the swap below, which exchanges
    // contents only.
    ByteBuffer& scratch = slot.buffer;
    if (showsMosaic(frame.data(), strideOf(kWidth, 8))) {
        // The colour picture takes 24 bits a sample in scratch, three times the size of the grey
        // one that the next call writes back to frame.
        qImgFunc_4116767A(frame.data(), kWidth, kHeight, 8, scratch.data(), 10, 20);
        qImgAdaptBpp(scratch.data(), kWidth, kHeight, 24, frame.data(), 8);
    }
    if (!live) {
        qImgFunc_E1AA358C(frame.data(), kWidth, kHeight, 8, scratch.data(), 3);
        // Brings the filtered picture back into frame, where the last step expects its input
        // whether or not this step ran.
        frame.swap(scratch);
    }
    // Both branches write to scratch, so the finished picture lands in the slot's buffer and no
    // final swap is needed.
    if (live) qImgFunc_69A39956(frame.data(), kWidth, kHeight, 8, scratch.data(), 1.0);
    else qImgFunc_4AA867D1(frame.data(), kWidth, kHeight, 8, scratch.data(), 1.0);
    slot.width = kWidth;
    slot.height = kHeight;
}

}  // namespace

// Prepares a slot only while it has the raw row width; one of another width keeps its picture and
// goes straight to the histogram.
void prepareGigESecondRoad(Camera& camera, FrameSlot& slot)
{
    const qCamType type = camera.type;
    if (type == 0x60100 && slot.width == kSensorRow) prepare60100(camera, slot);
    else if (type == 0x60500 && slot.width == kSensorRow) prepare60500(camera, slot);
    // The statistics are taken after preparation, over the size it has just set, so they describe
    // the finished picture. At other depths the histogram and its flag are left as they were.
    if (slot.bitsPerPixel == 8) {
        qImgGetLevelStats(slot.buffer.data(), static_cast<int>(slot.width), static_cast<int>(slot.height), 8,
                          slot.histogram.data(), 0, 0, 0);
        slot.histogramFilled = true;
    }
}

}  // namespace qcam
