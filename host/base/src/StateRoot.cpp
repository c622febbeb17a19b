#include "Base/StateRoot.h"

#include <QDir>
#include <QStandardPaths>

namespace Base {

QString stateRoot()
{
    QString root = qEnvironmentVariable("OVIK_STATE_ROOT");
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/.local/share/ovik");
    QDir().mkpath(root);
    return QDir::cleanPath(root);
}

}  // namespace Base
