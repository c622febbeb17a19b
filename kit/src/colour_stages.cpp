/*
 * Applies the camera's colour settings to an RGB24 buffer in place, by one of two routes. Gains,
 * saturation and the caller's matrix are first folded into one fixed-point matrix. With a progress
 * object the stages then run in turn; otherwise gamma and brightness/contrast become one table for
 * a single pass. Both routes measure luminance on the pixels as they came in, and the mean goes
 * back into the parameters.
 */
#include "colour_stages_p.h"

#include "colour_pass_p.h"
#include "tone_p.h"

#include <zel/colour.h>

namespace zel {
namespace {

// The matrix step is skipped only when it could change nothing: neutral gains and saturation,
// the identity as the caller's matrix, and colour output.
bool needsColourMatrix(const CameraPipelineParameters& p)
{
    const bool neutral = isNear(p.redGain, 1.0) && isNear(p.greenGain, 1.0) && isNear(p.blueGain, 1.0) &&
                         isNear(p.saturation, 1.0);
    return !neutral || p.monochrome || !isIdentity(p.colorMatrix);
}

int percentBeforeRow(int row, int height)
{
    // Counts the row about to start as done, so the last row reports 100: row 49 of 200 gives 25.
    // The long long product cannot overflow an int.
    return static_cast<int>(100LL * (row + 1) / height);
}

} // namespace

void runColourStages(CameraPipelineParameters& p, unsigned char* rgb, int width, int height, IProgress* progress)
{
    const bool applyMatrix = needsColourMatrix(p);
    FixedPointMatrix fixed{};
    if (applyMatrix) {
        Matrix4 transform;
        buildColourTransform(p.colorMatrix, p.redGain, p.greenGain, p.blueGain, p.saturation, transform);
        fixed = toFixedPoint(transform);
    }
    const bool blueFirst = p.pixelFormat == PixelFormatBGR;
    std::uint64_t luminanceSum = 0;
    if (progress) {
        // A null matrix makes this a measuring pass only, and it then runs without reporting
        // progress.
        if (applyMatrix || p.calcMeanLuminance)
            luminanceSum = applyFixedPointMatrix(rgb, width, height, 3, applyMatrix ? &fixed : nullptr,
                                                 p.monochrome, blueFirst, p.calcMeanLuminance, LuminanceOf::Input,
                                                 applyMatrix ? progress : nullptr, percentBeforeRow);
        Gamma(rgb, width, height, 3, p.gamma, progress);
        BrightnessContrast(rgb, width, height, 3, p.brightness, p.contrast, progress);
    } else {
        ToneTable gamma, brightnessContrast, tone;
        const bool hasGamma = gammaTable(p.gamma, gamma);
        const bool hasBrightnessContrast = brightnessContrastTable(p.brightness, p.contrast, brightnessContrast);
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t afterGamma = hasGamma ? gamma[i] : static_cast<std::uint8_t>(i);
            // The order matters: gamma comes first, as in the stepwise route. If gamma maps 100 to
            // 130, entry 100 takes brightnessContrast[130].
            tone[i] = hasBrightnessContrast ? brightnessContrast[afterGamma] : afterGamma;
        }
        ColourPass pass;
        pass.applyMatrix = applyMatrix;
        pass.matrix = fixed;
        pass.monochrome = p.monochrome;
        pass.blueFirst = blueFirst;
        pass.measureLuminance = p.calcMeanLuminance;
        pass.tone = hasGamma || hasBrightnessContrast ? tone : nullptr;
        if (pass.applyMatrix || pass.measureLuminance || pass.tone)
            luminanceSum = runColourPass(rgb, width, height, rgbStride(width, 3), pass);
    }
    // When no mean is asked for, meanLuminance keeps its earlier value.
    if (p.calcMeanLuminance)
        p.meanLuminance = meanOf(luminanceSum, width, height);
}

} // namespace zel
