#pragma once

// Shared shape of the Halix1_ functions: the entry line in the debug log's api category,
// then the camera object by ID (-3 when none).

#include <vantri/CameraApi.h>

#include "DebugLog.h"
#include "Library.h"
#include "TQVORERE.h"

#define API_ENTRY(...) TQ_LOG(::vantri::kLogApi, ::vantri::kLogProc, __VA_ARGS__)

#define HALIX1_CAMERA(id)                                                    \
    ::vantri::CTQVORERE* camera = ::vantri::runtime().cameraCenter.GetCamera(id); \
    if (!camera)                                                             \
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
