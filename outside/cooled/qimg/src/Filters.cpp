// Noise filters and sharpening.

#include <algorithm>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include <qImg/qImg.h>

#include "FrameView.h"

using namespace qimg;

namespace {

// Beyond this difference a sample is taken as moved, not as noise, and replaces its history.
constexpr int kMotionThreshold = 24;
// The history of a sample: bit 15 marks it valid, bits 0-14 hold the value x 128.
constexpr std::uint16_t kValidHistory = 0x8000;

int32_t sharpen(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, double strength, bool live)
{
    if (!validFrame(src, w, h, bpp) || dst == nullptr || !(strength >= 0)) return -1;
    cv::Mat in = viewOf(src, w, h, bpp), out = viewOf(dst, w, h, bpp);
    if (src == dst) in = in.clone();
    cv::Mat blurred;
    if (live) cv::blur(in, blurred, cv::Size(3, 3));
    else cv::GaussianBlur(in, blurred, cv::Size(0, 0), 1.0);
    cv::addWeighted(in, 1 + strength, blurred, -strength, 0, out);
    return 0;
}

}  // namespace

int32_t qImgFunc_E1AA358C(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, int32_t size)
{
    if (!validFrame(src, w, h, bpp) || dst == nullptr || (bpp != 8 && bpp != 16 && bpp != 24)) return -1;
    cv::Mat in = viewOf(src, w, h, bpp), out = viewOf(dst, w, h, bpp);
    if (src == dst) in = in.clone();
    cv::medianBlur(in, out, size == 3 ? 3 : 5);
    return 0;
}

int32_t qImgFunc_2369F598(uint8_t* buffer, int32_t w, int32_t h, uint8_t* history, int32_t strength)
{
    if (!validFrame(buffer, w, h, 8) || history == nullptr || strength < 3) return -1;
    const int shift = strength - 2;
    const std::size_t stride = strideOf(w, 8);
    auto* kept = reinterpret_cast<std::uint16_t*>(history);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = buffer + y * stride;
        for (int x = 0; x < w; ++x) {
            std::uint16_t& past = kept[std::size_t(y) * w + x];
            const int sample = row[x] << 7;
            int value = sample;
            if ((past & kValidHistory) != 0) {
                const int previous = past & 0x7FFF;
                if (std::abs(sample - previous) <= kMotionThreshold << 7) value = previous + ((sample - previous) >> shift);
            }
            past = static_cast<std::uint16_t>(kValidHistory | value);
            row[x] = static_cast<std::uint8_t>((value + 64) >> 7);
        }
    }
    return 0;
}

int32_t qImgFunc_4AA867D1(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, double strength)
{
    return sharpen(src, w, h, bpp, dst, strength, false);
}

int32_t qImgFunc_69A39956(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, double strength)
{
    return sharpen(src, w, h, bpp, dst, strength, true);
}
