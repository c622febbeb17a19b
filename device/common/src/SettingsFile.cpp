/*
 * Works out where a device type's profile file lies, cleans up after interrupted saves, and logs
 * problems. It also keeps the process-wide replace hook, which a mutex guards because setting and
 * running it may happen on different threads.
 */
#include "SettingsFile.h"

#include <Base/FileInfo.h>
#include <Base/Log.h>
#include <Base/PathDirManager.h>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <platform/FileStore.h>

namespace CameraDevice {

namespace {

constexpr int kProfileDirKind = 4;
constexpr int kSettingsLogLevel = 2;

struct ReplaceHookState {
    QMutex mutex;  // guards hook
    SettingsReplaceHook hook;
};

ReplaceHookState& replaceHookState()
{
    static ReplaceHookState instance;
    return instance;
}

}  // namespace

QString settingsFilePath(const QString& deviceType)
{
    QString fileType = deviceType;
    // A type "A/B" gives "A_B-Settings.ini", and ".." becomes "__".
    fileType.replace('/', '_').replace('\\', '_');
    if (fileType == "." || fileType == "..")
        fileType.fill('_');
    return Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(kProfileDirKind),
                                    QString("Device/%1-Settings.ini").arg(fileType));
}

QString resolvedSettingsFile(const QString& filePath)
{
    return QFile::decodeName(platform::resolvedFilePath(QFile::encodeName(filePath).toStdString()).c_str());
}

void removeStaleSaveFiles(const QString& filePath)
{
    platform::removeStaleReplacements(QFile::encodeName(filePath).toStdString());
}

void logSettingsProblem(const QString& text)
{
    YrBaseLog(kSettingsLogLevel, text);
}

SettingsReplaceHook setSettingsReplaceHook(SettingsReplaceHook hook)
{
    QMutexLocker lock(&replaceHookState().mutex);
    // The old hook is moved out under the same lock that puts in the new one, so the caller can
    // restore it later.
    SettingsReplaceHook previous = std::move(replaceHookState().hook);
    replaceHookState().hook = std::move(hook);
    return previous;
}

bool replaceRefusedByHook()
{
    SettingsReplaceHook hook;
    {
        QMutexLocker lock(&replaceHookState().mutex);
        // Copied under the lock but called after its release, so a hook may itself call
        // setSettingsReplaceHook without deadlock. With no hook set, the save is not refused.
        hook = replaceHookState().hook;
    }
    return hook && hook();
}

}  // namespace CameraDevice
