#pragma once

// Shared shape of the Halix1_ functions: the entry line in the debug log's api category,
// then the camera object by ID (-3 when none), held for the rest of the call.

#include <vantri/CameraApi.h>

#include "DebugLog.h"
#include "ExportBodies.h"
#include "Library.h"
#include "StreamingThread.h"
#include "TQVORERE.h"

#define API_ENTRY(...) TQ_LOG(::vantri::kLogApi, ::vantri::kLogProc, __VA_ARGS__)

#define HALIX1_CAMERA(id)                                                                     \
    const std::shared_ptr<::vantri::CTQVORERE> heldCamera = ::vantri::runtime().cameraCenter.GetCamera(id); \
    ::vantri::CTQVORERE* const camera = heldCamera.get();                                     \
    if (!camera)                                                                              \
    return -3

#define HALIX1_WRAPPER()                              \
    ::vantri::CTQCamera* wrapper = camera->camera(); \
    if (!wrapper)                                    \
    return -3

// Twins of CameraSetExposureTime: not exported.
int Halix1_CameraSetExposureTime(int cameraId, uint64_t exposure);

namespace vantri {

// The library's version as clients read it.
inline constexpr HalixVersion kLibraryVersion{2, 22, 99, 663};

}  // namespace vantri
