#include "Base/AppConfig.h"

#include "Base/StateRoot.h"

namespace Base {

AppConfig::AppConfig(const QString& iniPath)
    : settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

AppConfig::~AppConfig() = default;

QVariant AppConfig::value(const QString& key, const QVariant& defaultValue) const
{
    QMutexLocker lock(&mutex);
    return settings->value(key, defaultValue);
}

void AppConfig::setValue(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&mutex);
    settings->setValue(key, value);
    settings->sync();
}

QSettings* AppConfig::appSettings()
{
    return settings.get();
}

}  // namespace Base

Base::AppConfig* YrBaseAppConfig()
{
    static Base::AppConfig config(Base::stateRoot() + QStringLiteral("/Ovik.ini"));
    return &config;
}
