/*
 * Splits a frame's rows into bands and finishes the first one before platform::runBands gets the
 * others.
 */
#include "FrameBands.h"

#include <platform/Bands.h>

#include <algorithm>

namespace CameraDevice {

void forEachBand(int height, int bandRows, bool sideBySide, const std::function<void(int first, int last)>& make)
{
    if (height < 1)
        return;
    make(0, std::min(bandRows, height));
    // For height 10 and bandRows 4 this is 9 / 4 = 2: rows 4 to 8 and 8 to 10.
    const int rest = (height - 1) / bandRows;
    platform::runBands(rest, {1, sideBySide ? 0 : 1}, [&](int first, int end) {
        for (int band = first + 1; band != end + 1; ++band)
            make(band * bandRows, std::min(height, (band + 1) * bandRows));
    });
}

}  // namespace CameraDevice
