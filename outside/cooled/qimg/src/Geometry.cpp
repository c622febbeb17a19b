// Flip, crop, resize and depth adaptation.

#include <opencv2/imgproc.hpp>

#include <qImg/qImg.h>

#include "FrameView.h"
#include "RowBands.h"

using namespace qimg;

namespace {

// The high byte of every 16-bit sample.
cv::Mat highBytes(const cv::Mat& samples)
{
    // The channel count is kept, so 16-bit RGB becomes 8-bit RGB. Taking the high byte truncates:
    // 0x12FF gives 0x12.
    cv::Mat bytes(samples.size(), CV_MAKETYPE(CV_8U, samples.channels()));
    const int count = samples.cols * samples.channels();
    for (int y = 0; y < samples.rows; ++y) {
        const auto* in = samples.ptr<std::uint16_t>(y);
        auto* out = bytes.ptr<std::uint8_t>(y);
        for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(in[i] >> 8);
    }
    return bytes;
}

}  // namespace

int32_t qImgFlip(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, int32_t first, int32_t second)
{
    if (!validFrame(src, w, h, bpp) || dst == nullptr) return -1;
    cv::Mat in = viewOf(src, w, h, bpp), out = viewOf(dst, w, h, bpp);
    // Both views would share the same pixels, so an in-place flip reads from a copy.
    if (src == dst) in = in.clone();
    // OpenCV's flip codes: 0 turns the rows upside down, 1 mirrors the columns, -1 does both.
    if (first != 0 && second != 0) cv::flip(in, out, -1);
    else if (first != 0) cv::flip(in, out, 0);
    else if (second != 0) cv::flip(in, out, 1);
    else in.copyTo(out);
    return 0;
}

int32_t qImgCrop(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, int32_t x, int32_t y,
                 int32_t outW, int32_t outH)
{
    if (!validFrame(src, w, h, bpp) || dst == nullptr || outW <= 0 || outH <= 0) return -1;
    // The area must lie wholly inside the frame, as cv::Mat throws on a rectangle that reaches
    // outside it.
    if (x < 0 || y < 0 || x + outW > w || y + outH > h) return -1;
    cv::Mat area = viewOf(src, w, h, bpp)(cv::Rect(x, y, outW, outH));
    // In place, the narrower output rows would overwrite source rows that another band has yet to
    // read.
    if (src == dst) area = area.clone();
    // The result is padded for its own width: 101 columns at 8 bits take 104 bytes a row.
    cv::Mat out = viewOf(dst, outW, outH, bpp);
    forRowBands(outH, strideOf(outW, bpp), [&](int first, int end) {
        area.rowRange(first, end).copyTo(out.rowRange(first, end));
    });
    return 0;
}

int32_t qImgResize(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, uint8_t* dst, int32_t outW, int32_t outH,
                   int32_t method)
{
    if (!validFrame(src, w, h, bpp) || dst == nullptr || outW <= 0 || outH <= 0) return -1;
    cv::Mat in = viewOf(src, w, h, bpp);
    if (src == dst) in = in.clone();
    cv::Mat out = viewOf(dst, outW, outH, bpp);
    const bool shrinking = outW < w && outH < h;
    // Area averaging needs both sides to shrink: 4000 x 3000 to 2000 x 3000 is still linear.
    // Method 30 is cubic either way.
    const int interpolation = method == 30 ? cv::INTER_CUBIC : (shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::resize(in, out, out.size(), 0, 0, interpolation);
    return 0;
}

int32_t qImgAdaptBpp(const uint8_t* src, int32_t w, int32_t h, int32_t srcBpp, uint8_t* dst, int32_t dstBpp)
{
    if (!validFrame(src, w, h, srcBpp) || dst == nullptr || matTypeOf(dstBpp) < 0) return -1;
    cv::Mat in = viewOf(src, w, h, srcBpp);
    if (src == dst) in = in.clone();
    cv::Mat out = viewOf(dst, w, h, dstBpp);
    // Conversions go through 8 bits, even from 16 to 16, where 0x1234 comes out as 0x1200.
    cv::Mat eightBit = in;
    if (in.depth() == CV_16U) eightBit = highBytes(in);
    if (eightBit.channels() == out.channels()) {
        if (out.depth() == CV_8U) eightBit.copyTo(out);
        else eightBit.convertTo(out, out.type(), 256.0);
    } else if (out.channels() == 1) {
        cv::cvtColor(eightBit, out, cv::COLOR_RGB2GRAY);
    } else {
        cv::cvtColor(eightBit, out, cv::COLOR_GRAY2RGB);
    }
    return 0;
}
