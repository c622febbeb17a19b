#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

#include "BaseExport.h"

namespace Base {

// The host's application settings: an ini file "Ovik.ini" under the state root.
// value and setValue are thread-safe and write through at once; appSettings gives the
// QSettings itself for use on the GUI thread.
class BASE_EXPORT AppConfig {
public:
    explicit AppConfig(const QString& iniPath);
    ~AppConfig();

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);
    QSettings* appSettings();

private:
    mutable QMutex mutex;  // guards settings
    std::unique_ptr<QSettings> settings;
};

}  // namespace Base

BASE_EXPORT Base::AppConfig* YrBaseAppConfig();
