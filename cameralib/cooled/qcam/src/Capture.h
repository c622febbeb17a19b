#pragma once

// The capture road: reader and processor threads per capturing camera, the raw-frame
// hand-over between them and the frame ring from which the client takes frames.

#include <cstddef>
#include <cstdint>

#include "CameraRecord.h"

namespace qcam {

bool beginCapture(Camera& camera, bool live);
void stopCapture(Camera& camera);
// The longest a single frame at the current settings may take (see qCam/OwnParameters.h).
std::uint32_t singleFrameBoundMs(const Camera& camera);

// The processors (the thread bodies of each road).
void runFirstRoadProcessor(Camera& camera);
void runSecondRoadUsbProcessor(Camera& camera);
void runSecondRoadGigEProcessor(Camera& camera);

// A copy for large frames: 16-byte blocks, non-temporal stores that bypass the cache.
void blockCopy(std::uint8_t* destination, const std::uint8_t* source, std::size_t size);

}  // namespace qcam
