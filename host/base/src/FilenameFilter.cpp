/*
 * Builds the filter text in the string form; the byte-array form converts its suffixes from
 * Latin-1 and delegates.
 */
#include "Base/FilenameFilter.h"

namespace Base {

QString FilenameFilter(const QString& title, const QStringList& suffixes)
{
    QStringList patterns;
    for (const QString& suffix : suffixes)
        patterns.append(QStringLiteral("*.") + suffix);
    // Both markers are replaced in one pass, so a "%2" inside the title stays as it is.
    return QStringLiteral("%1 (%2)").arg(title, patterns.join(QLatin1Char(' ')));
}

QString FilenameFilter(const QString& title, const QList<QByteArray>& suffixes)
{
    QStringList names;
    for (const QByteArray& suffix : suffixes)
        names.append(QString::fromLatin1(suffix));
    return FilenameFilter(title, names);
}

}  // namespace Base
