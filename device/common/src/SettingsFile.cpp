#include "SettingsFile.h"

#include <Base/FileInfo.h>
#include <Base/Log.h>
#include <Base/PathDirManager.h>

namespace CameraDevice {

namespace {

constexpr int kProfileDirKind = 4;
constexpr int kSettingsLogLevel = 2;

}  // namespace

QString settingsFilePath(const QString& deviceType)
{
    QString fileType = deviceType;
    fileType.replace('/', '_').replace('\\', '_');
    if (fileType == "." || fileType == "..")
        fileType.fill('_');
    return Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(kProfileDirKind),
                                    QString("Device/%1-Settings.ini").arg(fileType));
}

void logSettingsProblem(const QString& text)
{
    YrBaseLog(kSettingsLogLevel, text);
}

}  // namespace CameraDevice
