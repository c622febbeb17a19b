#pragma once

#include <QString>

#include "BaseExport.h"

namespace Base {

class BASE_EXPORT FileInfo {
public:
    // dir + "/" + relative, with doubled separators removed. An empty dir gives relative.
    static QString pathJoin(const QString& dir, const QString& relative);
};

}  // namespace Base
