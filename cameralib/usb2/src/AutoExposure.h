#pragma once

#include <cstdint>

namespace tqvorere {

// Brightness of a blue-green-red image as the auto exposure measures it: the whole image
// up to a width of 640, the centre quarter of wider ones.
int measureBrightness(const uint8_t* bgr, int width, int height);

struct AutoExposureLimits {
    int darkGainThreshold = 24;    // below it a too dark image raises the gain first
    int brightGainThreshold = 12;  // above it a too bright image lowers the gain first
    int gainCapAtMaxExposure = 80;
    int maxExposureRows = 4000;
};

struct AutoExposureState {
    int average = 0;        // running brightness average
    int exposureRows = 0;   // working exposure
    int gain = 0;
};

// One step towards `target`. Returns true when exposure and gain are to be sent to the
// sensor; `sensorRows` then holds the exposure rounded to whole flicker periods.
bool autoExposureStep(AutoExposureState& state, int brightness, int target, int flickerRows,
                      const AutoExposureLimits& limits, int& sensorRows);

}  // namespace tqvorere
