/*
 * Looks a directory kind up in a small table and creates its folder below the state root; a kind
 * outside the table is logged and answered with the state root itself.
 */
#include "Base/PathDirManager.h"

#include <QDir>

#include "Base/Log.h"
#include "Base/StateRoot.h"

namespace {

struct SystemDir {
    int kind;
    const char* folder;
};

constexpr SystemDir kSystemDirs[] = {
    {4, "System"},
};

}  // namespace

namespace Base {

QString PathDirManager::getSystemDir(int kind) const
{
    for (const SystemDir& entry : kSystemDirs) {
        if (entry.kind == kind) {
            // With a state root of /tmp/s, kind 4 gives /tmp/s/System.
            const QString dir = stateRoot() + QLatin1Char('/') + QLatin1String(entry.folder);
            QDir().mkpath(dir);
            return dir;
        }
    }
    YrBaseLog(2, QStringLiteral("No system directory of kind %1; using the state root").arg(kind));
    return stateRoot();
}

}  // namespace Base

Base::PathDirManager* YrBasePathDirManager()
{
    static Base::PathDirManager manager;
    return &manager;
}
