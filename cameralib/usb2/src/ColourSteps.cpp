/*
 * Holds the per-image colour steps, which work in place on blue, green, red bytes.
 * measureWhiteBalance yields gains, ColourMatrix folds them with saturation and the fixed
 * correction into one integer matrix, and a tone table then maps single bytes. Measurement and
 * matrix remove the same black level, so the two must change together. Smoothing and row reversal
 * borrow a scratch vector from the caller, who must not share it between threads at the same time.
 */
#include "ColourSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tqvorere {

namespace {

// Colour-correction matrix of the sensor, 128 = 1.0, rows and columns in R, G, B order.
constexpr int kCorrection[3][3] = {{205, -65, -12}, {-63, 222, -32}, {-34, -125, 286}};
constexpr int kBlackLevel = 8;

}  // namespace

void measureWhiteBalance(const uint8_t* bgr, int width, int height, Window window, Gains& gains)
{
    // The start is clamped first and then serves as the lower bound for the end, so a window
    // outside the image becomes empty and leaves the gains alone.
    const int x0 = std::clamp(window.x, 0, width), y0 = std::clamp(window.y, 0, height);
    const int x1 = std::clamp(window.x + window.width, x0, width);
    const int y1 = std::clamp(window.y + window.height, y0, height);
    // Measured as the colour matrix sees the samples, without their black level: gains taken
    // with it would leave weak channels short once it is removed.
    const auto signal = [](uint8_t sample) { return static_cast<uint32_t>(std::max(sample - kBlackLevel, 0)); };
    uint32_t sumR = 0, sumG = 0, sumB = 0;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* p = bgr + (static_cast<size_t>(y) * width + x0) * 3;
        for (int x = x0; x < x1; ++x, p += 3) {
            sumB += signal(p[0]);
            sumG += signal(p[1]);
            sumR += signal(p[2]);
        }
    }
    // Dividing by 64 first puts the ratios on the gain scale: red 640000 and green 1000000 give
    // 1000000 / 10000 = 100, about 1.56. It also makes very weak sums zero, which are rejected
    // before the division.
    const uint32_t r64 = sumR / 64, b64 = sumB / 64;
    if (r64 == 0 || sumG == 0 || b64 == 0)
        return;
    const uint32_t gr = sumG / r64, gb = sumG / b64;
    // Gains must fit a byte. If one does not, the larger is pinned to 255 and the others shrink in
    // proportion, 16320 being 64 * 255: ratios of 510 and 128 give red 255, green 32, blue 64.
    if (gr <= 255 && gb <= 255) {
        gains = {static_cast<int>(gr), 64, static_cast<int>(gb)};
    } else if (gr >= gb) {
        gains = {255, static_cast<int>((16320 / gr) % 256), static_cast<int>((gb * 255 / gr) % 256)};
    } else {
        gains = {static_cast<int>((gr * 255 / gb) % 256), static_cast<int>((16320 / gb) % 256), 255};
    }
}

void smooth(uint8_t* bgr, int width, int height, std::vector<uint8_t>& scratch)
{
    if (width < 3 || height < 3)
        return;
    const size_t stride = static_cast<size_t>(width) * 3;
    // Neighbours must be read from an unsmoothed copy, or rows already written would leak into the
    // next ones.
    scratch.assign(bgr, bgr + stride * height);
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* up = scratch.data() + (y - 1) * stride;
        const uint8_t* mid = scratch.data() + y * stride;
        const uint8_t* down = scratch.data() + (y + 1) * stride;
        uint8_t* out = bgr + y * stride;
        for (size_t i = 3; i < stride - 3; ++i)
            out[i] = static_cast<uint8_t>((up[i] + down[i] + mid[i - 3] + mid[i + 3] + 4 * mid[i]) >> 3);
    }
}

ColourMatrix::ColourMatrix(const Gains& gains, int saturation)
{
    // Saturation 128 makes u zero and s a plain scale of 128. Saturation 0 makes all rows 39, 77,
    // 10, so the three outputs get the same mix.
    const int u = 128 - saturation;
    const int cR = u * 308 / 1000, cG = u * 609 / 1000, cB = u * 82 / 1000;
    const int s[3][3] = {{saturation + cR, cG, cB}, {cR, saturation + cG, cB}, {cR, cG, saturation + cB}};
    const int d[3] = {gains.red, gains.green, gains.blue};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int64_t sum = 0;
            for (int m = 0; m < 3; ++m)
                sum += static_cast<int64_t>(s[i][m]) * kCorrection[m][j];
            // Unity is 128 * 128 * 64 = 2^20, the shift that apply undoes. The gain goes with the
            // input column, so it acts before correction and saturation.
            k[i][j] = sum * d[j];
        }
        // A zero gain removes its channel instead of dividing by zero.
        limit[i] = d[i] > 0 ? 16320 / d[i] : 255;
    }
}

void ColourMatrix::apply(uint8_t* bgr, size_t pixels) const
{
    for (size_t i = 0; i < pixels; ++i, bgr += 3) {
        // The limit is the largest input its gain keeps within 255: gain 96 gives 170, and 170 *
        // 96 / 64 = 255. Without it, overexposed areas would take on the tint of the gains.
        const int64_t in[3] = {std::clamp(bgr[2] - kBlackLevel, 0, limit[0]),
                               std::clamp(bgr[1] - kBlackLevel, 0, limit[1]),
                               std::clamp(bgr[0] - kBlackLevel, 0, limit[2])};
        for (int c = 0; c < 3; ++c) {
            const int64_t v = (k[c][0] * in[0] + k[c][1] * in[1] + k[c][2] * in[2]) >> 20;
            bgr[2 - c] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
        }
    }
}

void toGrey(uint8_t* bgr, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, bgr += 3) {
        // The weights add up to 65536, so white stays 255 and the sum fits 32 bits.
        const auto y = static_cast<uint8_t>((19595u * bgr[2] + 38469u * bgr[1] + 7472u * bgr[0]) >> 16);
        bgr[0] = bgr[1] = bgr[2] = y;
    }
}

ToneTable buildToneTable(int gamma, int contrast)
{
    ToneTable table{};
    // Contrast 0 gives p = 1, e = 1 and f = 0, a straight line. For other values the two halves of
    // the curve still meet at 0.5.
    const float p = std::pow(2.0f, static_cast<float>(contrast) / 100.0f);
    const float e = 2.0f - p;
    const float f = 2.0f - 2.0f * e;
    const float exponent = static_cast<float>(gamma) / 100.0f;
    // Entry 0 keeps its initial zero, so black stays black whatever the gamma.
    for (int i = 1; i < 256; ++i) {
        const float y = std::pow(static_cast<float>(i) / 255.0f, exponent);
        const float v = y <= 0.5f ? f * y * y + e * y : 1.0f - (f * (1.0f - y) * (1.0f - y) + e * (1.0f - y));
        table[i] = static_cast<uint8_t>(std::clamp(255.0f * v + 0.5f, 0.0f, 255.0f));
    }
    return table;
}

void applyToneTable(uint8_t* bytes, size_t count, const ToneTable& table)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] = table[bytes[i]];
}

void mirrorRows(uint8_t* bgr, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bgr + static_cast<size_t>(y) * width * 3;
        // With an odd width the middle pixel stays where it is.
        for (int k = 0; k < width / 2; ++k)
            std::swap_ranges(row + k * 3, row + k * 3 + 3, row + (width - 1 - k) * 3);
    }
}

void reverseRowOrder(uint8_t* bgr, int width, int height, std::vector<uint8_t>& scratch)
{
    const size_t stride = static_cast<size_t>(width) * 3;
    scratch.resize(stride);
    // Rows are swapped in pairs from the outside in, so one row of scratch is enough.
    for (int i = 0; i < height / 2; ++i) {
        uint8_t* top = bgr + i * stride;
        uint8_t* bottom = bgr + (height - 1 - i) * stride;
        std::memcpy(scratch.data(), top, stride);
        std::memcpy(top, bottom, stride);
        std::memcpy(bottom, scratch.data(), stride);
    }
}

}  // namespace tqvorere
