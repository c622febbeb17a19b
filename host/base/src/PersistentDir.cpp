/*
 * Keeps one folder per kind in the application settings, under a key made from the number, such as
 * "PersistentDir/2".
 */
#include "Base/PersistentDir.h"

#include "Base/AppConfig.h"
#include "Base/StateRoot.h"

namespace {

constexpr int kReportDirKind = 2;

QString settingsKey(int kind)
{
    return QStringLiteral("PersistentDir/%1").arg(kind);
}

QString defaultFolder(int kind)
{
    return kind == kReportDirKind ? Base::stateRoot() + QStringLiteral("/Reports") : QString();
}

}  // namespace

QString YrBaseGetPersistentDir(int kind)
{
    // The default is returned without being stored, so it is worked out anew on each call.
    return YrBaseAppConfig()->value(settingsKey(kind), defaultFolder(kind)).toString();
}

void YrBaseSetPersistentDir(int kind, const QString& folder)
{
    YrBaseAppConfig()->setValue(settingsKey(kind), folder);
}
