// Mosaic planes, mosaic correction, white balance and demosaicing.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include <qImg/qImg.h>

#include "FrameView.h"
#include "PlaneRows.h"
#include "RowBands.h"

using namespace qimg;

namespace {

// Handles one-channel 8-bit or 16-bit Bayer frames: it takes them apart into four half-size planes
// and back, evens out their two green sites, measures white balance gains and makes RGB frames.
// The plane functions go by position alone, while the others resolve a pattern number through
// colourAt. Each entry function checks its arguments first and returns -1 before it writes
// anything. They keep no state between calls, and the caller owns the buffers, whose rows are
// padded as strideOf says. Plane and block work runs in bands that each write their own output
// rows.
enum Colour { Red, Green, Blue };

// The colour at (x & 1, y & 1) of each pattern: 10 RGGB, 20 GRBG, 30 GBRG, 40 BGGR.
bool colourAt(int pattern, int x, int y, Colour& colour)
{
    static constexpr Colour kLayouts[4][4] = {
        {Red, Green, Green, Blue}, {Green, Red, Blue, Green}, {Green, Blue, Red, Green}, {Blue, Green, Green, Red}};
    if (pattern != 10 && pattern != 20 && pattern != 30 && pattern != 40) return false;
    // Pattern 20 at column 1, row 0 reads kLayouts[1][1], which is red.
    colour = kLayouts[pattern / 10 - 1][(y & 1) * 2 + (x & 1)];
    return true;
}

// OpenCV names a Bayer pattern by the second row's second and third samples.
int openCvBayerCode(int pattern, bool edgeAware)
{
    // RGGB has G B G B as its second row, whose second and third samples are B and G, hence
    // BayerBG for 10. The default stands for 40, as the caller has already refused unknown
    // patterns.
    switch (pattern) {
    case 10: return edgeAware ? cv::COLOR_BayerBG2RGB_EA : cv::COLOR_BayerBG2RGB;
    case 20: return edgeAware ? cv::COLOR_BayerGB2RGB_EA : cv::COLOR_BayerGB2RGB;
    case 30: return edgeAware ? cv::COLOR_BayerGR2RGB_EA : cv::COLOR_BayerGR2RGB;
    default: return edgeAware ? cv::COLOR_BayerRG2RGB_EA : cv::COLOR_BayerRG2RGB;
    }
}

// Where a block's red, greens and blue are, each as (row & 1) * 2 + (column & 1).
struct BlockSites {
    int red, greens[2], blue;
};

// Walks the four sites in row order; pattern 30 gives green 0, blue 1, red 2, green 3. The pattern
// must be a known one: colourAt's result is ignored here, and each layout has just two greens to
// fill the array.
BlockSites blockSitesOf(int pattern)
{
    BlockSites sites{};
    int greens = 0;
    for (int site = 0; site < 4; ++site) {
        Colour colour = Red;
        colourAt(pattern, site & 1, site >> 1, colour);
        if (colour == Red) sites.red = site;
        else if (colour == Blue) sites.blue = site;
        else sites.greens[greens++] = site;
    }
    return sites;
}

// One pixel per 2 x 2 block (method 40), or each block's colours repeated over it (10): its
// red, the rounded mean of its greens, its blue. A last odd row or column is left alone.
template <typename Sample>
void demosaicBlocks(const cv::Mat& in, cv::Mat& out, int pattern, bool halfSize)
{
    const BlockSites sites = blockSitesOf(pattern);
    const int blocksWide = in.cols / 2;
    // One step of a band is a row of blocks, so it costs two input rows.
    forRowBands(in.rows / 2, 2 * in.step[0], [&](int first, int end) {
        for (int by = first; by < end; ++by) {
            const Sample* rows[2] = {in.ptr<Sample>(2 * by), in.ptr<Sample>(2 * by + 1)};
            // The site's high bit picks the row and its low bit the column: site 2 is the lower
            // left sample.
            const auto at = [&rows](int site, int bx) { return rows[site >> 1][2 * bx + (site & 1)]; };
            Sample* top = out.ptr<Sample>(halfSize ? by : 2 * by);
            Sample* bottom = halfSize ? nullptr : out.ptr<Sample>(2 * by + 1);
            for (int bx = 0; bx < blocksWide; ++bx) {
                // The sum is unsigned because two 16-bit greens overflow a Sample. The extra 1
                // rounds halves up: 3 and 4 give 8 >> 1 = 4.
                const unsigned greens = 1u + at(sites.greens[0], bx) + at(sites.greens[1], bx);
                const Sample pixel[3] = {at(sites.red, bx), static_cast<Sample>(greens >> 1), at(sites.blue, bx)};
                if (halfSize) {
                    std::memcpy(top + 3 * bx, pixel, sizeof pixel);
                    continue;
                }
                // A block covers two output pixels of three samples each in both rows, so its left
                // pixel starts at 6 * bx and its right one 3 samples later.
                for (Sample* row : {top, bottom}) {
                    std::memcpy(row + 6 * bx, pixel, sizeof pixel);
                    std::memcpy(row + 6 * bx + 3, pixel, sizeof pixel);
                }
            }
        }
    });
}

}  // namespace

int32_t qImgFunc_04A1D286(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, int32_t, uint8_t* p0, uint8_t* p1,
                          uint8_t* p2, uint8_t* p3)
{
    if (!validFrame(src, w, h, bpp) || (bpp != 8 && bpp != 16) || !p0 || !p1 || !p2 || !p3) return -1;
    // Planes have their own padding: at width 10 and 8 bits a frame row takes 12 bytes and a plane
    // row 8.
    const std::size_t stride = strideOf(w, bpp), planeStride = strideOf(w / 2, bpp);
    forRowBands(h / 2, 2 * stride, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::size_t plane = planeStride * y;
            // Plane row y comes from frame rows 2y and 2y + 1: the first two planes from the
            // upper, the last two from the lower. A last odd row or column is not read.
            const uint8_t* even = src + stride * 2 * y;
            if (bpp == 8) {
                splitRow8(even, w / 2, p0 + plane, p1 + plane);
                splitRow8(even + stride, w / 2, p2 + plane, p3 + plane);
            } else {
                splitRow16(even, w / 2, p0 + plane, p1 + plane);
                splitRow16(even + stride, w / 2, p2 + plane, p3 + plane);
            }
        }
    });
    return 0;
}

int32_t qImgFunc_3BB3ED86(uint8_t* dst, int32_t w, int32_t h, int32_t bpp, int32_t, const uint8_t* p0,
                          const uint8_t* p1, const uint8_t* p2, const uint8_t* p3)
{
    if (!validFrame(dst, w, h, bpp) || (bpp != 8 && bpp != 16) || !p0 || !p1 || !p2 || !p3) return -1;
    const std::size_t stride = strideOf(w, bpp), planeStride = strideOf(w / 2, bpp);
    // The reverse of the split, with the same plane order and strides. A last odd row or column of
    // the frame keeps what it held.
    forRowBands(h / 2, 2 * stride, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::size_t plane = planeStride * y;
            uint8_t* even = dst + stride * 2 * y;
            if (bpp == 8) {
                mergeRow8(p0 + plane, p1 + plane, w / 2, even);
                mergeRow8(p2 + plane, p3 + plane, w / 2, even + stride);
            } else {
                mergeRow16(p0 + plane, p1 + plane, w / 2, even);
                mergeRow16(p2 + plane, p3 + plane, w / 2, even + stride);
            }
        }
    });
    return 0;
}

int32_t qImgFunc_38B54035(uint8_t* buffer, int32_t w, int32_t h, int32_t bpp, int32_t pattern, int32_t blackLevel)
{
    Colour colour = Red;
    if (!validFrame(buffer, w, h, bpp) || (bpp != 8 && bpp != 16) || !colourAt(pattern, 0, 0, colour)) return -1;
    cv::Mat frame = viewOf(buffer, w, h, bpp);
    // The black level is given on the 8-bit scale, so 10 means 2560 in a 16-bit frame.
    const double black = bpp == 16 ? blackLevel * 256.0 : blackLevel;
    const double top = bpp == 16 ? 65535 : 255;
    // The two green sites of a block: the first in its row order and the second.
    double sums[2] = {}, counts[2] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            colourAt(pattern, x, y, colour);
            if (colour != Green) continue;
            const double v = bpp == 8 ? frame.ptr<std::uint8_t>(y)[x] : frame.ptr<std::uint16_t>(y)[x];
            // A pattern row has green at every second column, so the row's parity alone tells the
            // two green sites apart.
            sums[y & 1] += std::max(0.0, v - black);
            counts[y & 1] += 1;
        }
    // Without samples or signal above black at either site there is no ratio to form; the frame
    // stays as it is and the call still succeeds.
    if (counts[0] == 0 || counts[1] == 0 || sums[0] == 0 || sums[1] == 0) return 0;
    const double common = (sums[0] / counts[0] + sums[1] / counts[1]) / 2;
    // Both sites are brought to their common mean: means of 100 and 110 give 105, with scales 1.05
    // and about 0.955.
    const double scale[2] = {common / (sums[0] / counts[0]), common / (sums[1] / counts[1])};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            colourAt(pattern, x, y, colour);
            if (colour != Green) continue;
            // Only the part above black is scaled, so black stays put and samples below it rise to
            // it. The 0.5 makes the truncating cast round.
            const auto correct = [&](double v) {
                return std::clamp(black + std::max(0.0, v - black) * scale[y & 1] + 0.5, 0.0, top);
            };
            if (bpp == 8) frame.ptr<std::uint8_t>(y)[x] = static_cast<std::uint8_t>(correct(frame.ptr<std::uint8_t>(y)[x]));
            else frame.ptr<std::uint16_t>(y)[x] = static_cast<std::uint16_t>(correct(frame.ptr<std::uint16_t>(y)[x]));
        }
    return 0;
}

int32_t qImgFunc_789E026E(const uint8_t* buffer, int32_t w, int32_t h, int32_t bpp, int32_t pattern, uint32_t p0,
                          uint32_t p1, uint32_t p2, uint32_t p3, int32_t blackLevel, double* gain1, double* gain2)
{
    Colour colour = Red;
    if (!validFrame(buffer, w, h, bpp) || (bpp != 8 && bpp != 16) || !colourAt(pattern, 0, 0, colour) ||
        gain1 == nullptr || gain2 == nullptr)
        return -1;
    int x0 = 0, y0 = 0, x1 = w, y1 = h;
    // p0 and p1 are the first column and row, p2 and p3 the width and height. If either size is 0
    // the whole frame is measured.
    if (p2 != 0 && p3 != 0) {
        x0 = std::min<int>(p0, w);
        y0 = std::min<int>(p1, h);
        x1 = std::min<int>(x0 + p2, w);
        y1 = std::min<int>(y0 + p3, h);
    }
    const cv::Mat frame = viewOf(buffer, w, h, bpp);
    const double black = bpp == 16 ? blackLevel * 256.0 : blackLevel;
    double sums[3] = {}, counts[3] = {};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            colourAt(pattern, x, y, colour);
            const double v = bpp == 8 ? frame.ptr<std::uint8_t>(y)[x] : frame.ptr<std::uint16_t>(y)[x];
            // Both green sites go into one sum, and the Colour values serve as indexes.
            sums[colour] += std::max(0.0, v - black);
            counts[colour] += 1;
        }
    double means[3];
    // An empty colour gets mean 0, which leaves its gain at 1 below. Means of 50, 100 and 80 for
    // red, green and blue give gains of 2 and 1.25.
    for (int c = 0; c < 3; ++c) means[c] = counts[c] > 0 ? sums[c] / counts[c] : 0;
    // The gains that bring red and blue to green; 1 where a channel is empty.
    *gain1 = means[Red] > 0 ? std::clamp(means[Green] / means[Red], 0.1, 10.0) : 1.0;
    *gain2 = means[Blue] > 0 ? std::clamp(means[Green] / means[Blue], 0.1, 10.0) : 1.0;
    return 0;
}

int32_t qImgFunc_4116767A(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, int32_t pattern,
                          int32_t method)
{
    Colour colour = Red;
    if (!validFrame(src, w, h, bpp) || (bpp != 8 && bpp != 16) || dst == nullptr || !colourAt(pattern, 0, 0, colour) ||
        w < 2 || h < 2)
        return -1;
    const cv::Mat in = viewOf(src, w, h, bpp);
    const bool halfSize = method == 40;
    // The RGB frame keeps the sample depth: 8 bits become 24, 16 become 48.
    cv::Mat out = viewOf(dst, halfSize ? w / 2 : w, halfSize ? h / 2 : h, bpp * 3);
    if (method == 10 || halfSize) {
        if (bpp == 8) demosaicBlocks<std::uint8_t>(in, out, pattern, halfSize);
        else demosaicBlocks<std::uint16_t>(in, out, pattern, halfSize);
    } else {
        // Methods other than 10 and 40 end up here, and 30 picks the edge-aware variant. The view
        // already has the size and type of the result, so OpenCV writes straight into the caller's
        // buffer.
        cv::cvtColor(in, out, openCvBayerCode(pattern, method == 30));
    }
    return 0;
}
