#pragma once

// The 2010 library's exports as its own sources define them, and the frame every one of
// them runs in (ExportFrame.h): no exception leaves the library, the camera is used only
// while it cannot be deleted, lifecycle calls and stills are refused inside the frame
// callback.

#include "ExportFrame.h"
#include "Library.h"

#include <cstdint>

#include <tqvorere/CameraApi2010.h>

#define TQVORERE2010_API extern "C" __attribute__((visibility("default")))

using tqvorere2010::FrameCallback;
using tqvorere2010::WindowHandle;

namespace tqvorere2010 {

static_assert(kRefused == tqvorere::kExportRefused && kFailed == tqvorere::kExportFailed &&
              kNoMemory == tqvorere::kExportNoMemory);

using tqvorere::guardedCall;

// Runs body(camera) under the slot lock; `without` when no camera is initialised.
template <typename Body>
int withCamera(const char* name, Body&& body, int without = kRefused) noexcept
{
    return tqvorere::ExportFrame<Library>::withCamera(name, body, without);
}

// Runs body(library) under the lifecycle lock; refused inside the frame callback.
template <typename Body>
int lifecycleCall(const char* name, Body&& body) noexcept
{
    return tqvorere::ExportFrame<Library>::lifecycle(name, body);
}

}  // namespace tqvorere2010
