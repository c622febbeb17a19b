/*
 * Chooses the state folder from the environment, creates it and returns the cleaned path.
 */
#include "Base/StateRoot.h"

#include <QDir>

namespace Base {

QString stateRoot()
{
    QString root = qEnvironmentVariable("OVIK_STATE_ROOT");
    // A variable set to an empty text counts as unset.
    if (root.isEmpty() && !qEnvironmentVariableIsEmpty("XDG_DATA_HOME"))
        root = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/ovik");
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/.local/share/ovik");
    QDir().mkpath(root);
    return QDir::cleanPath(root);
}

}  // namespace Base
