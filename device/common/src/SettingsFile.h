#pragma once

#include <QString>

namespace CameraDevice {

// "Device/<type>-Settings.ini" under the host's system directory for profile files.
// Path separators in the type are replaced, so the file always lies in that folder.
QString settingsFilePath(const QString& deviceType);

// A problem with a profile file, written to the host log.
void logSettingsProblem(const QString& text);

}  // namespace CameraDevice
