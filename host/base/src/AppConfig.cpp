#include "Base/AppConfig.h"

#include "Base/StateRoot.h"

namespace Base {

AppConfig::AppConfig(const QString& iniPath)
    : settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

AppConfig::~AppConfig() = default;

// QSettings keeps the keys it was asked for. A key made by QStringLiteral points into the
// library that made it, which may be a plug-in unloaded later: the store keeps a copy.
QVariant AppConfig::value(const QString& key, const QVariant& defaultValue) const
{
    QMutexLocker lock(&mutex);
    return settings->value(QString(key.constData(), key.size()), defaultValue);
}

void AppConfig::setValue(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&mutex);
    settings->setValue(QString(key.constData(), key.size()), value);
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
