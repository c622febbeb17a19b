/*
 * Joins paths purely as text and normalises them with QDir::cleanPath.
 */
#include "Base/FileInfo.h"

#include <QDir>

namespace Base {

QString FileInfo::pathJoin(const QString& dir, const QString& relative)
{
    if (dir.isEmpty())
        return QDir::cleanPath(relative);
    // Dots are resolved too: "/a" with "../b" gives "/b".
    return QDir::cleanPath(dir + QLatin1Char('/') + relative);
}

}  // namespace Base
