/*
 * Measures how bright an image is and moves exposure and gain one step towards a target.
 * autoExposureStep blends the measurement into a running average and passes the distance from the
 * target to tooDark or tooBright, which choose between gain and exposure. The state carries over
 * from call to call, so each step builds on the one before.
 */
#include "AutoExposure.h"

#include <algorithm>
#include <cstdlib>

namespace tqvorere {

int measureBrightness(const uint8_t* bgr, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    uint64_t sum[3] = {0, 0, 0};
    int x0 = 0, x1 = width, y0 = 0, y1 = height;
    if (width > 640) {
        x0 = width / 4;
        x1 = 3 * width / 4;
        y0 = height / 4;
        y1 = 3 * height / 4;
    }
    for (int y = y0; y < y1; ++y) {
        const uint8_t* p = bgr + (static_cast<size_t>(y) * width + x0) * 3;
        for (int x = x0; x < x1; ++x, p += 3) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    }
    const uint64_t area = static_cast<uint64_t>(width) * height;
    // The centre window holds a quarter of the pixels, so its sum counts four times against the
    // full area: 640 by 480 out of 1280 by 960.
    const uint64_t scale = width > 640 ? 4 : 1;
    const auto mean = [&](int c) { return static_cast<uint8_t>(scale * sum[c] / area); };
    // The weights add up to 28033 of 32768, so a fully white image measures 218, not 255.
    return (8432 * mean(2) + 16425 * mean(1) + 3176 * mean(0)) / 32768;
}

namespace {

// Below the threshold gain takes the step, and exposure joins in only when clipped. From the
// threshold on exposure grows, faster the longer it already is.
void tooDark(AutoExposureState& s, int d, bool clippedLow, const AutoExposureLimits& limits)
{
    int& e = s.exposureRows;
    int& g = s.gain;
    if (g < limits.darkGainThreshold) {
        if (clippedLow) {
            g = 2 * g;
            e = std::min(e + (e < 4 ? 1 : e / 4), limits.maxExposureRows);
        } else if (e < 30) {
            g += 1;
        } else if (e < 100) {
            g += std::clamp(d / 16, 1, 6);
        } else {
            g += std::clamp(d / 8, 1, 6);
        }
        return;
    }
    if (e < 30) {
        e += d < 16 ? d / 8 : 1;
    } else if (e < 100) {
        e += d / 2;
    } else if (e < 300) {
        e += d;
    } else {
        e += 2 * d;
        if (e > limits.maxExposureRows) {
            e = limits.maxExposureRows;
            // Gain takes over once exposure is used up: 3950 rows with d = 40 would reach 4030, so
            // exposure stops at 4000 and gain rises by 40, up to the cap.
            g = std::min(g + d, limits.gainCapAtMaxExposure);
        }
    }
}

// Gain comes down first while it is above the threshold, then exposure; below two rows only gain
// is left to lower, and it stops at 0.
void tooBright(AutoExposureState& s, int d, bool clippedHigh, const AutoExposureLimits& limits)
{
    int& e = s.exposureRows;
    int& g = s.gain;
    if (g > limits.brightGainThreshold) {
        if (clippedHigh) {
            g -= g / 4;
            if (e > 30)
                e -= e / 4;
            else if (e >= 2)
                e -= 1;
        } else if (e < 30) {
            g -= 1;
        } else if (e < 100) {
            g -= std::clamp(d / 16, 1, 4);
        } else {
            g -= std::clamp(d / 8, 1, 4);
        }
        return;
    }
    if (e > 300)
        e -= d;
    else if (e > 100)
        e -= d / 2;
    else if (e > 30)
        e -= d / 4;
    else if (e >= 2)
        e -= d < 32 ? d / 16 : 1;
    else
        g = std::max(g - 1, 0);
}

}  // namespace

bool autoExposureStep(AutoExposureState& state, int brightness, int target, int flickerRows,
                      const AutoExposureLimits& limits, int& sensorRows)
{
    bool clippedLow = false, clippedHigh = false;
    // With a target of 120, readings below 20 count as 0 and those above 210 as 255, which pulls
    // the average harder.
    if (brightness < std::min(target / 4, 20)) {
        brightness = 0;
        clippedLow = true;
    } else if (brightness > std::min(4 * target, 210)) {
        brightness = 255;
        clippedHigh = true;
    }
    state.average = (brightness + state.average) / 2;
    const int d = std::min(std::abs(state.average - target), target) & 0xFF;
    if (d < 5) {
        state.average = target;
        return false;
    }
    // The average restarts on the other side of the target to damp the next step: target 120 and
    // average 80 give q = 20 and a restart at 140, so another reading of 80 averages 110, not 80.
    const int q = std::min(target / 4, d / 2);
    if (state.average < target) {
        state.average = target + q;
        tooDark(state, d, clippedLow, limits);
    } else {
        state.average = target - q;
        tooBright(state, d, clippedHigh, limits);
    }
    const int e = state.exposureRows;
    // With 100 flicker rows, 450 becomes 400 but 350 stays. The state keeps the unrounded value,
    // so small steps can add up.
    sensorRows = (flickerRows <= 0 || e < 4 * flickerRows) ? e : e / flickerRows * flickerRows;
    return true;
}

}  // namespace tqvorere
