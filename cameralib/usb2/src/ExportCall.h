#pragma once

#include "ExportFrame.h"
#include "Library.h"

namespace tqvorere {

static_assert(CAMERA_REFUSED == kExportRefused && CAMERA_FAILED == kExportFailed &&
              CAMERA_NO_MEMORY == kExportNoMemory);

// Runs body(camera) under the slot lock; `without` when no camera is initialised.
template <typename Body>
int withCamera(const char* name, Body&& body, int without = CAMERA_REFUSED) noexcept
{
    return ExportFrame<Library>::withCamera(name, body, without);
}

// Runs body(library) under the lifecycle lock; refused on the callback thread.
template <typename Body>
int lifecycleCall(const char* name, Body&& body) noexcept
{
    return ExportFrame<Library>::lifecycle(name, body);
}

}  // namespace tqvorere
