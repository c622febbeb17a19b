/*
 * Computes an unsharp mask step by step to give tests their expected pixels. The original is kept
 * aside while each row and then each column is blurred through two line buffers; the blur is
 * finally replaced by the original plus the scaled difference. The radius selects a Gaussian or
 * three box passes. Every pass rounds back to bytes, so the order of passes is part of the result.
 */
#pragma once

#include "KitImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

// A literal, unoptimised unsharp mask: copy, horizontal and vertical passes over gathered
// lines, combination. The kit's version is restructured for speed and must agree exactly.
namespace unsharp_reference {

// Returns an odd number of symmetric weights that add up to 1 within rounding. Radius 2 gives
// sigma 3, reach 6 and 13 weights with the centre at index 6.
inline std::vector<double> kernel(float radius)
{
    const double sigma = std::fabs(radius) + 1.0, reach = 2 * sigma;
    const int n = std::max(2 * static_cast<int>(std::ceil(reach - 0.5)) + 1, 1), m = n / 2;
    std::vector<double> k(n);
    for (int i = m + 1; i < n; ++i) {
        double sum = 0;
        for (int j = 1; j <= 50; ++j) {
            const double x = i - m - 0.5 + 0.02 * j;
            // Samples past the reach add nothing but still count in the division by 50, which
            // tapers the outermost weight.
            if (x <= reach)
                sum += std::exp(-x * x / (2 * sigma * sigma));
        }
        k[i] = sum / 50;
        k[n - 1 - i] = k[i];
    }
    double centre = 0;
    for (int j = 0; j <= 50; ++j)
        centre += std::exp(-(0.02 * j - 0.5) * (0.02 * j - 0.5) / (2 * sigma * sigma));
    k[m] = centre / 51;
    double total = 0;
    for (double v : k)
        total += v;
    for (double& v : k)
        v /= total;
    return k;
}

inline void gaussian(const std::uint8_t* a, std::uint8_t* b, int len, int ch, const std::vector<double>& k)
{
    const int n = static_cast<int>(k.size()), m = n / 2;
    for (int p = 0; p < len; ++p)
        for (int c = 0; c < ch; ++c) {
            double sum = 0, scale = 0;
            for (int t = 0; t < n; ++t) {
                const int q = p - m + t;
                if (q < 0 || q >= len)
                    continue;
                sum += k[t] * a[q * ch + c];
                scale += k[t];
            }
            // A window that fits skips the division: scale may miss 1 by a rounding error, and
            // dividing could tip a value across a rounding boundary.
            const bool whole = n <= len && p >= m && p < len - m;
            b[p * ch + c] = static_cast<std::uint8_t>(static_cast<int>((whole ? sum : sum / scale) + 0.5));
        }
}

// Averages the samples at offsets from to to, clipped to the line and rounded to nearest. The
// offsets must span 0 so that count is never zero.
inline void box(const std::uint8_t* a, std::uint8_t* b, int len, int ch, int from, int to)
{
    for (int o = 0; o < len; ++o)
        for (int c = 0; c < ch; ++c) {
            int sum = 0, count = 0;
            for (int q = std::max(o + from, 0); q <= std::min(o + to, len - 1); ++q, ++count)
                sum += a[q * ch + c];
            b[o * ch + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
        }
}

// Leaves the result in b; the box branch also overwrites a, so the caller must refill a for each
// line.
inline void blurLine(std::vector<std::uint8_t>& a, std::vector<std::uint8_t>& b, int len, int ch, float radius)
{
    if (radius < 10) {
        gaussian(a.data(), b.data(), len, ch, kernel(radius));
        return;
    }
    const int d = static_cast<int>(std::sqrt(2 * M_PI) * 3 * radius / 4 + 0.5);
    if (d % 2) {
        box(a.data(), b.data(), len, ch, -(d - 1) / 2, (d - 1) / 2);
        box(b.data(), a.data(), len, ch, -(d - 1) / 2, (d - 1) / 2);
        box(a.data(), b.data(), len, ch, -(d - 1) / 2, (d - 1) / 2);
    } else {
        // An even box has no middle pixel: for radius 13, d is 24, and the windows -11..12 and
        // -12..11 cancel each other's half-pixel shift before a centred one of 25.
        box(a.data(), b.data(), len, ch, -d / 2 + 1, d / 2);
        box(b.data(), a.data(), len, ch, -d / 2, d / 2 - 1);
        box(a.data(), b.data(), len, ch, -d / 2, d / 2);
    }
}

inline void unsharp(KitImage& image, float radius, float amount, int threshold)
{
    const int w = image.width, h = image.height, ch = image.channels;
    const KitImage copy = image;
    std::vector<std::uint8_t> a(std::max(w, h) * ch), b(a.size());
    for (int y = 0; y < h; ++y) {
        std::copy_n(copy.pixel(0, y), w * ch, a.begin());
        blurLine(a, b, w, ch, radius);
        std::copy_n(b.begin(), w * ch, image.pixel(0, y));
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            std::copy_n(image.pixel(x, y), ch, a.begin() + y * ch);
        blurLine(a, b, h, ch, radius);
        for (int y = 0; y < h; ++y)
            std::copy_n(b.begin() + y * ch, ch, image.pixel(x, y));
    }
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * ch; ++i) {
            const int o = copy.pixel(0, y)[i];
            int diff = o - image.pixel(0, y)[i];
            // With threshold 10 a difference of 4 is dropped and one of 5 is kept.
            if (std::abs(2 * diff) < threshold)
                diff = 0;
            // Single precision and truncation both affect the byte: 100 + 1.5 x -5 = 92.5 becomes
            // 92.
            const int v = static_cast<int>(static_cast<float>(o) + amount * static_cast<float>(diff));
            image.pixel(0, y)[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
}

} // namespace unsharp_reference

// The unsharp mask of image, in place, as the literal definition computes it.
inline void referenceUnsharp(KitImage& image, float radius, float amount, int threshold)
{
    unsharp_reference::unsharp(image, radius, amount, threshold);
}
