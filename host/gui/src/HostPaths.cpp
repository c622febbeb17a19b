/*
 * Builds time-stamped paths for new snapshots and videos under the state root, creating the folder
 * but not the file.
 */
#include "HostPaths.h"

#include <Base/StateRoot.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace {

QString timeStamp()
{
    // Milliseconds keep files requested within one second apart.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
}

QString stateFolder(const QString& name)
{
    const QString folder = Base::stateRoot() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

namespace Gui {

QString newSnapshotPath(const QString& imageType)
{
    static const QRegularExpression plainSuffix(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    // "PNG" becomes "png", while an empty type, "tar.gz" or "../x" fails the pattern and gives
    // "bmp".
    const QString suffix = plainSuffix.match(imageType).hasMatch() ? imageType.toLower() : QStringLiteral("bmp");
    return stateFolder(QStringLiteral("Snapshots")) + QStringLiteral("/Snap-%1.%2").arg(timeStamp(), suffix);
}

QString newVideoPath()
{
    return stateFolder(QStringLiteral("Videos")) + QStringLiteral("/Video-%1.avi").arg(timeStamp());
}

}  // namespace Gui
