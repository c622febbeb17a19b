#pragma once

// The library's sixteen camera records. A handle is the address of one of them; it
// stays valid until the next qCamInit or qCamUninit.

#include <array>

#include "CameraRecord.h"

namespace qcam {

inline constexpr std::size_t kMaxCameras = 16;

std::array<Camera, kMaxCameras>& cameraTable();
// The open record behind a handle; null for a null handle, an address outside the table
// or an empty entry.
Camera* openCamera(qCamHandle handle);
// Back to the empty state of library load: type 0, no transport handle.
void clearRecord(Camera& camera);

}  // namespace qcam
