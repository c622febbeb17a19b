#include "AutoExposure.h"

#include <cstdlib>

namespace CameraDevice {

namespace {

// Step by distance from the target, in 255ths of the longest exposure (integer division).
struct StepBand {
    int below;     // distances below this fall into the band
    int multiple;  // step = multiple * maxRows / 255
    bool half;     // step = (maxRows / 255) / 2 instead
};

constexpr StepBand kStepBands[] = {
    {10, 0, false}, {50, 1, true}, {100, 1, false}, {150, 3, false}, {200, 4, false}, {255, 5, false},
};

}  // namespace

AutoExposureDecision decideAutoExposure(int meanLuminance, int target, int maxRows, int currentRows)
{
    AutoExposureDecision decision;
    const int difference = meanLuminance - target;
    const int distance = std::abs(difference);
    decision.runOver = true;
    for (const StepBand& band : kStepBands) {
        if (distance < band.below) {
            decision.step = band.half ? (maxRows / 255) / 2 : band.multiple * maxRows / 255;
            decision.runOver = false;
            break;
        }
    }
    int rows = difference >= 0 ? currentRows - decision.step : currentRows + decision.step;
    if (rows >= maxRows)
        rows = maxRows;
    else if (rows <= 1)
        rows = 1;
    decision.newRows = rows;
    if (rows == maxRows)
        decision.gainChange = 2;
    else if (rows == 1)
        decision.gainChange = -2;
    return decision;
}

}  // namespace CameraDevice
