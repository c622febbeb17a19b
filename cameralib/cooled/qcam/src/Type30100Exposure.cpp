#include "Type30100Exposure.h"

#include <algorithm>
#include <cmath>

namespace qcam {

namespace {

// At the full size a coarse step is 40 ms, divided into 1063 fine steps; at the other sizes
// it is 1000 / 88 ms, starting at whole milliseconds, divided into 511.
constexpr FrameSize kFullSize{1280, 1024};
constexpr double kFullCoarseMs = 40, kFullFineSteps = 1063;
constexpr double kCoarsePerSecond = 88, kFineSteps = 511;

}  // namespace

Type30100Exposure type30100ExposureCommands(FrameSize output, double milliseconds)
{
    const double t = std::max(0.0, milliseconds);
    double coarse, fine;
    if (output == kFullSize) {
        coarse = std::trunc(t / kFullCoarseMs);
        fine = std::trunc(kFullFineSteps - (t - kFullCoarseMs * coarse) * kFullFineSteps / kFullCoarseMs);
    } else {
        coarse = std::trunc(t * kCoarsePerSecond / 1000);
        fine = std::trunc(kFineSteps - (t - std::floor(coarse * 1000 / kCoarsePerSecond)) * kFineSteps * kCoarsePerSecond /
                                           1000);
    }
    return {static_cast<std::uint16_t>(std::clamp(coarse, 0.0, 65535.0)),
            static_cast<std::uint16_t>(std::clamp(fine, 0.0, 65535.0))};
}

}  // namespace qcam
