#pragma once

#include <platform/capture/MediaFormat.h>

namespace CameraDevice {

// The capture subtypes a profile's "MediaSubtype" names by index (0 RGB24 ... 18 MJPG).
inline constexpr int kSubtypeCount = 19;

// The subtype of an index in 0..18.
const platform::capture::Guid& subtypeAt(int index);
// The index of a subtype, or -1 for one outside the table.
int subtypeIndex(const platform::capture::Guid& subtype);
// The log name of a subtype ("RGB24", "YUY2", ...), "OTHER" outside the table.
const char* subtypeName(const platform::capture::Guid& subtype);

}  // namespace CameraDevice
