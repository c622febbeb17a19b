#pragma once

#include <QString>

#include "BaseExport.h"

namespace Base {

// The folder under which all host state lives: the environment variable
// OVIK_STATE_ROOT, else ~/.local/share/ovik. Created when missing.
BASE_EXPORT QString stateRoot();

}  // namespace Base
