#pragma once

#include <QString>

#include "BaseExport.h"

// Folders the host remembers between runs, by kind: 0 the folder images were last taken
// from, 2 the folder of exported reports. Kept in the application settings; a kind never
// set gives its default (kind 2: "Reports" under the state root; every other kind: empty).
BASE_EXPORT QString YrBaseGetPersistentDir(int kind);
BASE_EXPORT void YrBaseSetPersistentDir(int kind, const QString& folder);
