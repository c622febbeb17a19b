/*
 * Turns raw sensor rows into an 8-bit mosaic of the mode's width, names that mosaic's colour
 * order, and works out one exposure step from a frame's brightness. The functions keep no state,
 * so the caller carries the exposure from one frame to the next.
 */
#include "Frame2010.h"

#include <cstdlib>

#include <zel/types.h>

namespace CameraDevice {

namespace {

// The 8 bits a 16-bit sample shows: its 12-bit value's upper 8 bits.
inline int sampleAt(const std::uint8_t* row, int index, bool wide)
{
    // The high byte of a little-endian word comes second: a sample 0xABC is stored as C0 AB and
    // yields AB.
    return wide ? row[2 * index + 1] : row[index];
}

struct StepBand2010 {
    int below;
    int step;
};

// The first band above the distance wins, so the limits must ascend: a distance of 60 passes 50
// and gets step 4.
constexpr StepBand2010 kSteps2010[] = {{10, 0}, {50, 2}, {100, 4}, {150, 12}, {200, 16}, {255, 20}};

}  // namespace

bool stageZeroMosaic(const std::uint8_t* frame, int rowSamples, int rows, bool wideSamples, int outputWidth,
                     std::vector<std::uint8_t>& out)
{
    // The test for a positive outputWidth must come before the remainders, which would otherwise
    // divide by zero.
    if (!frame || rows <= 0 || outputWidth <= 0 || outputWidth % 2 != 0 || rowSamples % outputWidth != 0)
        return false;
    const int factor = rowSamples / outputWidth;
    const size_t rowBytes = static_cast<size_t>(rowSamples) * (wideSamples ? 2 : 1);
    out.resize(static_cast<size_t>(outputWidth) * rows);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = frame + rowBytes * y;
        std::uint8_t* target = out.data() + static_cast<size_t>(outputWidth) * y;
        if (factor == 1) {
            for (int x = 0; x < outputWidth; ++x)
                target[x] = static_cast<std::uint8_t>(sampleAt(row, x, wideSamples));
            continue;
        }
        for (int group = 0; group < outputWidth / 2; ++group) {
            const int first = 2 * factor * group;
            for (int phase = 0; phase < 2; ++phase) {
                // With factor 2, group 0 averages samples 0 and 2, then 1 and 3, so neighbouring
                // colours are not mixed.
                const int sum = sampleAt(row, first + phase, wideSamples) + sampleAt(row, first + factor + phase, wideSamples);
                target[2 * group + phase] = static_cast<std::uint8_t>(sum >> 1);
            }
        }
    }
    return true;
}

int zathBayerCode(int frameSpeed)
{
    return frameSpeed == 0 ? zel::BayerMatrixGRBG : zel::BayerMatrixRGGB;
}

AutoExposureDecision decideAutoExposure2010(int meanLuminance, int target, int currentRows)
{
    AutoExposureDecision decision;
    const int difference = meanLuminance - target;
    const int distance = std::abs(difference);
    // Cleared by a matching band; at a distance of 255 or more it stays set and the step stays 0.
    decision.runOver = true;
    for (const StepBand2010& band : kSteps2010) {
        if (distance < band.below) {
            decision.step = band.step;
            decision.runOver = false;
            break;
        }
    }
    // Too bright shortens the exposure, too dark lengthens it: 1040 rows at 160 below the target
    // become 1056, are cut to 1050, and the gain change is +2.
    int rows = difference >= 0 ? currentRows - decision.step : currentRows + decision.step;
    if (rows >= kMaxExposureRows2010) {
        rows = kMaxExposureRows2010;
        decision.gainChange = 2;
    } else if (rows <= 1) {
        rows = 1;
        decision.gainChange = -2;
    }
    decision.newRows = rows;
    return decision;
}

}  // namespace CameraDevice
