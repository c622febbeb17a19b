#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "BaseExport.h"

namespace Base {

// One file-dialog filter entry: the title, a blank and the suffix patterns in
// parentheses, e.g. "Images (*.png *.tif)".
BASE_EXPORT QString FilenameFilter(const QString& title, const QStringList& suffixes);
BASE_EXPORT QString FilenameFilter(const QString& title, const QList<QByteArray>& suffixes);

}  // namespace Base
