// Kept out of the unity build: oneTBB's headers name a function `emit`, which Qt's headers
// define as a macro.
#include "FrameBands.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

namespace CameraDevice {

void forEachBand(int height, int bandRows, bool sideBySide, const std::function<void(int first, int last)>& make)
{
    if (height < 1)
        return;
    make(0, std::min(bandRows, height));
    const auto makeBands = [&](const tbb::blocked_range<int>& bands) {
        for (int band = bands.begin(); band != bands.end(); ++band)
            make(band * bandRows, std::min(height, (band + 1) * bandRows));
    };
    const tbb::blocked_range<int> rest(1, (height - 1) / bandRows + 1);
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer cannot see oneTBB's hand-overs; its builds take the bands in turn.
    sideBySide = false;
#endif
    if (sideBySide)
        tbb::parallel_for(rest, makeBands);
    else
        makeBands(rest);
}

}  // namespace CameraDevice
