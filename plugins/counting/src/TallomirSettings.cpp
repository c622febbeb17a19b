/*
 * Reaches the plug-in's settings group; without an application configuration or its store, no
 * group is opened and null comes back.
 */
#include "TallomirSettings.h"

#include <Base/AppConfig.h>

namespace Tallomir {

QString settingsKey(const char* text)
{
    return QString::fromLatin1(text);
}

QSettings* tallomirSettings()
{
    QSettings* settings = YrBaseAppConfig() ? YrBaseAppConfig()->appSettings() : nullptr;
    if (settings)
        settings->beginGroup(settingsKey("Tallomir"));
    return settings;
}

}  // namespace Tallomir
