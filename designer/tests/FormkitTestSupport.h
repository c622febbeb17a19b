#pragma once

#include <QDir>
#include <QSettings>
#include <QString>

// Qt settings of the user scope go to the test's state root, never the real home.
inline void keepSettingsInStateRoot()
{
    const QString root = QString::fromLocal8Bit(qgetenv("OVIK_STATE_ROOT"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir(root).filePath(QStringLiteral("config")));
}
