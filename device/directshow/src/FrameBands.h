#pragma once

#include <functional>

namespace CameraDevice {

// make(first, last) for each band of `bandRows` rows (the last one shorter) of a frame of
// `height` rows: the first band before all others, which then run side by side when
// `sideBySide`, else in order on the calling thread.
void forEachBand(int height, int bandRows, bool sideBySide, const std::function<void(int first, int last)>& make);

}  // namespace CameraDevice
