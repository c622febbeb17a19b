#pragma once

#include <QString>

#include "BaseExport.h"

namespace Base {

// The host's system directories, all under the state root.
class BASE_EXPORT PathDirManager {
public:
    // Kind 4 is the base directory of the device plug-ins' profile files
    // ("Device/%1-Settings.ini" below it). The directory is created when missing.
    QString getSystemDir(int kind) const;
};

}  // namespace Base

BASE_EXPORT Base::PathDirManager* YrBasePathDirManager();
