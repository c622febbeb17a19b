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

enum Colour { Red, Green, Blue };

// The colour at (x & 1, y & 1) of each pattern: 10 RGGB, 20 GRBG, 30 GBRG, 40 BGGR.
bool colourAt(int pattern, int x, int y, Colour& colour)
{
    static constexpr Colour kLayouts[4][4] = {
        {Red, Green, Green, Blue}, {Green, Red, Blue, Green}, {Green, Blue, Red, Green}, {Blue, Green, Green, Red}};
    if (pattern != 10 && pattern != 20 && pattern != 30 && pattern != 40) return false;
    colour = kLayouts[pattern / 10 - 1][(y & 1) * 2 + (x & 1)];
    return true;
}

// OpenCV names a Bayer pattern by the second row's second and third samples.
int openCvBayerCode(int pattern, bool edgeAware)
{
    switch (pattern) {
    case 10: return edgeAware ? cv::COLOR_BayerBG2RGB_EA : cv::COLOR_BayerBG2RGB;
    case 20: return edgeAware ? cv::COLOR_BayerGB2RGB_EA : cv::COLOR_BayerGB2RGB;
    case 30: return edgeAware ? cv::COLOR_BayerGR2RGB_EA : cv::COLOR_BayerGR2RGB;
    default: return edgeAware ? cv::COLOR_BayerRG2RGB_EA : cv::COLOR_BayerRG2RGB;
    }
}

template <typename Sample>
double sampleAt(const cv::Mat& frame, int x, int y)
{
    return frame.ptr<Sample>(y)[x];
}

// One pixel per 2 x 2 block (method 40), or each block's colours repeated over it (10).
template <typename Sample>
void demosaicBlocks(const cv::Mat& in, cv::Mat& out, int pattern, bool halfSize)
{
    for (int by = 0; by + 1 < in.rows; by += 2) {
        for (int bx = 0; bx + 1 < in.cols; bx += 2) {
            double sums[3] = {}, counts[3] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    Colour colour = Red;
                    colourAt(pattern, dx, dy, colour);
                    sums[colour] += sampleAt<Sample>(in, bx + dx, by + dy);
                    counts[colour] += 1;
                }
            Sample pixel[3];
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<Sample>(sums[c] / counts[c] + 0.5);
            const int cells = halfSize ? 1 : 2;
            for (int dy = 0; dy < cells; ++dy)
                for (int dx = 0; dx < cells; ++dx) {
                    const int x = halfSize ? bx / 2 : bx + dx, y = halfSize ? by / 2 : by + dy;
                    std::memcpy(out.ptr<Sample>(y) + 3 * x, pixel, sizeof pixel);
                }
        }
    }
}

}  // namespace

int32_t qImgFunc_04A1D286(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, int32_t, uint8_t* p0, uint8_t* p1,
                          uint8_t* p2, uint8_t* p3)
{
    if (!validFrame(src, w, h, bpp) || (bpp != 8 && bpp != 16) || !p0 || !p1 || !p2 || !p3) return -1;
    const std::size_t stride = strideOf(w, bpp), planeStride = strideOf(w / 2, bpp);
    forRowBands(h / 2, 2 * stride, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::size_t plane = planeStride * y;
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
    const double black = bpp == 16 ? blackLevel * 256.0 : blackLevel;
    const double top = bpp == 16 ? 65535 : 255;
    // The two green sites of a block: the first in its row order and the second.
    double sums[2] = {}, counts[2] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            colourAt(pattern, x, y, colour);
            if (colour != Green) continue;
            const double v = bpp == 8 ? frame.ptr<std::uint8_t>(y)[x] : frame.ptr<std::uint16_t>(y)[x];
            sums[y & 1] += std::max(0.0, v - black);
            counts[y & 1] += 1;
        }
    if (counts[0] == 0 || counts[1] == 0 || sums[0] == 0 || sums[1] == 0) return 0;
    const double common = (sums[0] / counts[0] + sums[1] / counts[1]) / 2;
    const double scale[2] = {common / (sums[0] / counts[0]), common / (sums[1] / counts[1])};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            colourAt(pattern, x, y, colour);
            if (colour != Green) continue;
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
            sums[colour] += std::max(0.0, v - black);
            counts[colour] += 1;
        }
    double means[3];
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
    cv::Mat out = viewOf(dst, halfSize ? w / 2 : w, halfSize ? h / 2 : h, bpp * 3);
    if (method == 10 || halfSize) {
        if (bpp == 8) demosaicBlocks<std::uint8_t>(in, out, pattern, halfSize);
        else demosaicBlocks<std::uint16_t>(in, out, pattern, halfSize);
    } else {
        cv::cvtColor(in, out, openCvBayerCode(pattern, method == 30));
    }
    return 0;
}
