/*
 * Changes saturation in place and converts between RGB, grey and YCbCr on 8-bit samples. The
 * saturation call turns its factor into a 256-entry table once, picks a per-pixel routine for the
 * colour space, and then runs that routine over the rows. Each routine converts the pixel, looks
 * up the saturation or both chroma values in the table, and converts back. The public YCbCr
 * conversions at the end use their own coefficients and take no part in this.
 */
#include <zel/colourspace.h>

#include "parameters_p.h"
#include "tone_p.h"

#include <algorithm>
#include <cstdint>

namespace zel {
namespace {

struct Hls {
    int h, l, s;
};

// Also carries Y, Cb and Cr, in that order, between the chroma helpers.
struct Rgb {
    int r, g, b;
};

// Hue, lightness and saturation on a 0..255 scale (hue 85 is 120 degrees).
Hls toHls(int r, int g, int b)
{
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    const int l = (high + low + 1) / 2;
    // A grey has no hue, and returning here also keeps the divisions by d below from dividing by
    // zero.
    if (high == low)
        return {170, l, 0};
    const int d = high - low;
    // Never zero, as high and low differ: their sum is at least 1 in the first case and at most
    // 509 in the second. It is also never less than d, so s stays within 255.
    const int divisor = l <= 127 ? high + low : 510 - high - low;
    const int s = (d * 255 + divisor / 2) / divisor;
    const int rd = ((high - r) * 42 + d / 2) / d;
    const int gd = ((high - g) * 42 + d / 2) / d;
    const int bd = ((high - b) * 42 + d / 2) / d;
    // The largest channel picks the base hue of 0, 85 or 170, and the other two move it by up to
    // 42 either way. For (255, 128, 0), gd is 21 and bd is 42, so the hue is 21, about 30 degrees.
    const int h = r == high ? bd - gd : (g == high ? 85 + rd - bd : 170 + gd - rd);
    // The cast wraps a negative hue by 256: (255, 0, 128) gives -21, stored as 235, about 332
    // degrees.
    return {static_cast<std::uint8_t>(h), l, s};
}

// Gives one channel's level at angle x: it rises from m1 to m2 over the first 60 degrees, holds
// until 180, falls back by 240 and stays at m1. One wrap is enough, because fromHls passes angles
// from -120 to 480.
float hueValue(float m1, float m2, float x)
{
    if (x > 360.0f)
        x -= 360.0f;
    else if (x < 0.0f)
        x += 360.0f;
    if (x < 60.0f)
        return m1 + (m2 - m1) * x / 60.0f;
    if (x < 180.0f)
        return m2;
    if (x < 240.0f)
        return m1 + (m2 - m1) * (240.0f - x) / 60.0f;
    return m1;
}

Rgb fromHls(const Hls& hls)
{
    const float h = static_cast<float>(hls.h * 360) / 255.0f;
    const float s = static_cast<float>(hls.s) / 255.0f;
    const float l = static_cast<float>(hls.l) / 255.0f;
    const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float m1 = 2.0f * l - m2;
    if (s == 0.0f) {
        const int grey = static_cast<int>(l * 255.0f);
        return {grey, grey, grey};
    }
    // The channels share one curve, read 120 degrees apart, and the results are truncated rather
    // than rounded.
    return {static_cast<int>(255.0f * hueValue(m1, m2, h + 120.0f)),
            static_cast<int>(255.0f * hueValue(m1, m2, h)),
            static_cast<int>(255.0f * hueValue(m1, m2, h - 120.0f))};
}

int truncateToByte(double value)
{
    return std::clamp(static_cast<int>(value), 0, 255);
}

// The saturation's own YCbCr pair (chroma about 128).
Rgb toYCbCr(int r, int g, int b)
{
    const int y = truncateToByte(0.299f * static_cast<double>(r) + 0.587f * static_cast<double>(g) +
                                 0.114f * static_cast<double>(b));
    // The chroma is taken from the already truncated y. Pure red (255, 0, 0) has y = 76, so cb is
    // 85 and cr is 255.
    const int cb = truncateToByte((b - y) * static_cast<double>(0.565f) + 128);
    const int cr = truncateToByte((r - y) * static_cast<double>(0.713f) + 128);
    return {y, cb, cr};
}

Rgb fromYCbCr(int y, int cb, int cr)
{
    const double cbOffset = cb - 128, crOffset = cr - 128;
    return {truncateToByte(y + static_cast<double>(1.403f) * crOffset),
            truncateToByte(y - static_cast<double>(0.344f) * cbOffset - static_cast<double>(0.714f) * crOffset),
            truncateToByte(y + static_cast<double>(1.77f) * cbOffset)};
}

void hlsSaturation(unsigned char* pixel, const std::uint8_t* table)
{
    Hls hls = toHls(pixel[0], pixel[1], pixel[2]);
    hls.s = table[hls.s];
    const Rgb rgb = fromHls(hls);
    pixel[0] = static_cast<unsigned char>(rgb.r);
    pixel[1] = static_cast<unsigned char>(rgb.g);
    pixel[2] = static_cast<unsigned char>(rgb.b);
}

void chromaSaturation(unsigned char* pixel, const std::uint8_t* table)
{
    const Rgb ycc = toYCbCr(pixel[0], pixel[1], pixel[2]);
    // One table serves both chroma values, while y passes through untouched.
    const Rgb rgb = fromYCbCr(ycc.r, table[ycc.g], table[ycc.b]);
    pixel[0] = static_cast<unsigned char>(rgb.r);
    pixel[1] = static_cast<unsigned char>(rgb.g);
    pixel[2] = static_cast<unsigned char>(rgb.b);
}

} // namespace

bool Saturation(unsigned char* image, int width, int height, int channels, eColorSpace space, float factor,
                IProgress* progress)
{
    if (!isUsableFactor(factor))
        return false;
    // A neutral factor succeeds before the colour space is looked at, so the image keeps its exact
    // bytes without a round trip through the conversion.
    if (isNear(factor, 1.0))
        return true;
    std::uint8_t table[256];
    void (*convert)(unsigned char*, const std::uint8_t*) = nullptr;
    if (space == ColorSpaceHLS) {
        // For HLS the factor shifts the saturation instead of scaling it: 1.5 adds 50 to each
        // entry, and 230 stops at 255.
        const int delta = static_cast<int>((factor - 1.0f) * 100.0f);
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<std::uint8_t>(std::clamp(i + delta, 0, 255));
        convert = hlsSaturation;
    } else if (space == ColorSpaceYCbCr) {
        // For YCbCr the factor is a percentage added to the chroma's distance from 128: 50 scales
        // it by 1.5, so 148 becomes 158. The extra 0.5 turns truncation into rounding and leaves
        // 128 in place.
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<std::uint8_t>(
                truncateToByte((i - 128) * (static_cast<double>(factor) + 100.0) / 100.0 + 128.5));
        convert = chromaSaturation;
    } else {
        return false;
    }
    if (!image || channels < 3)
        return true;
    const int stride = rgbStride(width, channels);
    for (int y = 0; y < height; ++y) {
        if (progress) {
            progress->progress(static_cast<int>(100LL * y / height));
            // Cancelling still returns true, with the rows above y converted and the rest as they
            // were.
            if (progress->isCanceled())
                return true;
        }
        unsigned char* pixel = image + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, pixel += channels)
            convert(pixel, table);
    }
    return true;
}

void ImageRgbToGrey(unsigned char* image, int width, int height, int channels)
{
    // A one-channel image is grey already, and has no green sample to spread.
    if (!image || channels < 2)
        return;
    const int stride = rgbStride(width, channels);
    for (int y = 0; y < height; ++y) {
        unsigned char* pixel = image + static_cast<std::size_t>(y) * stride;
        // Green is byte 1 in both RGB and BGR order, so no order is needed. A fourth channel is
        // overwritten too.
        for (int x = 0; x < width; ++x, pixel += channels)
            std::fill_n(pixel, channels, static_cast<unsigned char>(pixel[1]));
    }
}

void ConvertYCbCrToRGB(unsigned char y, unsigned char cb, unsigned char cr, unsigned char& r, unsigned char& g,
                       unsigned char& b)
{
    // The coefficients are scaled by 1024, which the shift by 10 removes: cr = 228 adds 143600 >>
    // 10 = 140 to y. In the green line, 139008 is 128 x (732 + 354), which centres both chroma
    // values at once.
    r = static_cast<unsigned char>(std::clamp(y + (((cr - 128) * 1436) >> 10), 0, 255));
    g = static_cast<unsigned char>(std::clamp(y - ((cr * 732 + cb * 354 - 139008) >> 10), 0, 255));
    b = static_cast<unsigned char>(std::clamp(y + (((cb - 128) * 1814) >> 10), 0, 255));
}

// The outputs come in the order y, cr, cb, whereas ConvertYCbCrToRGB takes y, cb, cr. Swapping
// them still compiles, as the types are the same. The inputs are copies, so the outputs may be the
// same variables.
void ConvertRGBToYCbCr(unsigned char r, unsigned char g, unsigned char b, unsigned char& y, unsigned char& cr,
                       unsigned char& cb)
{
    y = static_cast<unsigned char>(truncateToByte(0.299 * r + 0.587 * g + 0.114 * b));
    cr = static_cast<unsigned char>(std::clamp(127 + static_cast<int>(0.5 * r - 0.4187 * g - 0.0813 * b), 0, 255));
    cb = static_cast<unsigned char>(std::clamp(127 + static_cast<int>(0.5 * b - 0.1687 * r - 0.3313 * g), 0, 255));
}

} // namespace zel
