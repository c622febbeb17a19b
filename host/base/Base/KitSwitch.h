#pragma once

#include "BaseExport.h"

// Whether camera frames go through the kit pipeline (zel). Thread-safe: device plug-ins
// ask on every frame from their camera threads.
BASE_EXPORT bool YrBaseIsUseZel();
// Set by the host (its kit switch, restored from the application settings) and by tests.
BASE_EXPORT void YrBaseSetUseZel(bool useZel);
