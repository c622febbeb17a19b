#pragma once

#include <QString>

#include "BaseExport.h"

namespace Base {

// The folder under which all host state lives, read at each use: the environment
// variable OVIK_STATE_ROOT, else $XDG_DATA_HOME/ovik, else ~/.local/share/ovik.
// Created when missing.
BASE_EXPORT QString stateRoot();

}  // namespace Base
