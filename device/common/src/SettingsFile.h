#pragma once

#include <QString>
#include <functional>

namespace CameraDevice {

// "Device/<type>-Settings.ini" under the host's system directory for profile files.
// Path separators in the type are replaced, so the file always lies in that folder.
QString settingsFilePath(const QString& deviceType);

// The file a profile file path names, symbolic links followed (the path as given while it
// names no file yet). Stores that reach one file through different links lock, save and
// sweep beside this one, so they exclude each other.
QString resolvedSettingsFile(const QString& filePath);

// Removes what writers of the profile file left behind when they died before their rename:
// new files and the files their writing made beside them (platform::removeStaleReplacements),
// once no process has the writer's process id. Copies a user keeps beside the file, and
// other types' profile files, stay.
void removeStaleSaveFiles(const QString& filePath);

// A problem with a profile file, written to the host log.
void logSettingsProblem(const QString& text);

// Test seam: runs when a newly written profile file is about to replace the old one;
// returning true makes the save stop there and fail, leaving the old file in place. An
// empty function removes the hook. Returns the hook it replaced.
using SettingsReplaceHook = std::function<bool()>;
SettingsReplaceHook setSettingsReplaceHook(SettingsReplaceHook hook);
bool replaceRefusedByHook();

}  // namespace CameraDevice
