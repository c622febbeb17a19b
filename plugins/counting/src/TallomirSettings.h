#pragma once

#include <QSettings>
#include <QString>

// The plug-in's group "Tallomir" of the host's application settings.
namespace Tallomir {

// A key made at run time: QSettings keeps the keys it is given, and this library may be
// unloaded before the settings go.
QString settingsKey(const char* text);

// The application settings opened at the group "Tallomir" (the caller ends the group), or
// null without a settings store.
QSettings* tallomirSettings();

}  // namespace Tallomir
