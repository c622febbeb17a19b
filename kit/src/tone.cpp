/*
 * Changes the tone of an image in place through a table of 256 entries, computed once per call and
 * then looked up for each sample. The table builders return false both for neutral and for refused
 * parameters. Gamma() and BrightnessContrast() therefore test for refused parameters first, so
 * that a later false means there is nothing to change and counts as success.
 */
#include "tone_p.h"

#include "parameters_p.h"

#include <zel/colour.h>

#include <algorithm>
#include <cmath>

namespace zel {

bool gammaTable(float gamma, ToneTable table)
{
    if (isNear(gamma, 1.0) || !isUsableGamma(gamma))
        return false;
    // Scales the curve so that 0 stays 0 and 255 stays 255. With gamma 2 the divisor is 255, and
    // level 128 becomes 16384 / 255 = 64.25, stored as 64.
    const double divisor = std::pow(255.0, static_cast<double>(gamma)) / 255.0;
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(quantise(std::pow(static_cast<double>(i), gamma) / divisor));
    return true;
}

bool brightnessContrastTable(float brightness, float contrast, ToneTable table)
{
    if ((isNear(brightness, 0.0) && isNear(contrast, 1.0)) || !isUsableFactor(brightness) || !isUsableFactor(contrast))
        return false;
    // Rounded: 0.53f x 100 is 52.99999 in single precision, yet means 53 levels.
    const float middle = 128.0f + static_cast<float>(std::lround(100.0 * static_cast<double>(brightness)));
    for (int i = 0; i < 256; ++i) {
        // Contrast turns about level 128 and brightness shifts the result. Brightness 0.1 with
        // contrast 2 gives middle 138, so level 100 becomes -56 + 138 = 82 and level 0 becomes
        // -118, clamped to 0.
        const float level = static_cast<float>(i - 128) * contrast + middle;
        const int value = static_cast<int>(static_cast<double>(level) + 0.5);
        table[i] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    }
    return true;
}

void applyToneTable(unsigned char* image, int width, int height, int channels, const ToneTable table,
                    IProgress* progress)
{
    // Rows are stepped by the stride, not by width x channels, so any padding at their ends is
    // left alone.
    const int stride = rgbStride(width, channels);
    for (int y = 0; y < height; ++y) {
        unsigned char* pixel = image + static_cast<std::size_t>(y) * stride;
        // Computed in 64 bits so that 100 x rows cannot overflow; the last row gives 100.
        const int percent = static_cast<int>(100LL * (y + 1) / height);
        for (int x = 0; x < width; ++x, pixel += channels) {
            if (progress)
                progress->progress(percent);
            pixel[0] = table[pixel[0]];
            pixel[1] = table[pixel[1]];
            // A fourth channel, if there is one, keeps its value.
            pixel[2] = table[pixel[2]];
        }
    }
}

bool Gamma(unsigned char* image, int width, int height, int channels, float gamma, IProgress* progress)
{
    if (!isUsableGamma(gamma))
        return false;
    ToneTable table;
    // A neutral gamma, a null image or fewer than three channels leaves the image as it is, tells
    // no progress and still returns true.
    if (!gammaTable(gamma, table) || !image || channels < 3)
        return true;
    applyToneTable(image, width, height, channels, table, progress);
    return true;
}

bool BrightnessContrast(unsigned char* image, int width, int height, int channels, float brightness, float contrast,
                        IProgress* progress)
{
    if (!isUsableFactor(brightness) || !isUsableFactor(contrast))
        return false;
    ToneTable table;
    if (!brightnessContrastTable(brightness, contrast, table) || !image || channels < 3)
        return true;
    applyToneTable(image, width, height, channels, table, progress);
    return true;
}

} // namespace zel
