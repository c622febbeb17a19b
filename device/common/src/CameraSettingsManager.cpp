#include "CameraSettingsManager.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QTemporaryFile>
#include <cstdio>

#include "SettingsFields.h"
#include "SettingsFile.h"

namespace CameraDevice {

namespace {

const char* const kControlGroup = "Settings";
const char* const kListKey = "SettingsList";
const char* const kTypeKey = "DeviceType";
const char* const kCurrentKey = "CurrentSettings";
const char* const kFirstProfileName = "Settings-1";

}  // namespace

CameraSettingsManager::CameraSettingsManager(const QString& deviceType, QObject* parent)
    : CameraSettingsManager(deviceType, usb2DefaultSettings(QString()), parent)
{
}

CameraSettingsManager::CameraSettingsManager(const QString& deviceType,
                                             const CameraSettings& defaults, QObject* parent)
    : CameraSettingsManager(defaults, parent)
{
    load(deviceType);
}

CameraSettingsManager::CameraSettingsManager(const CameraSettings& defaults, QObject* parent)
    : QObject(parent), currentName("settings-1"), defaultRecord(defaults)
{
}

CameraSettingsManager::~CameraSettingsManager()
{
    QMutexLocker lock(&mutex);
    if (!filePath.isEmpty())
        saveLocked();
}

void CameraSettingsManager::load(const QString& deviceType)
{
    QMutexLocker lock(&mutex);
    loadLocked(deviceType);
}

void CameraSettingsManager::loadLocked(const QString& deviceType)
{
    if (!filePath.isEmpty())
        saveLocked();

    type = deviceType;
    filePath = settingsFilePath(deviceType);
    profiles.clear();

    QSettings file(filePath, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        logSettingsProblem(QString("Settings file %1 cannot be read; using the defaults").arg(filePath));

    file.beginGroup(kControlGroup);
    const QStringList names = file.value(kListKey).toStringList();
    file.endGroup();
    for (const QString& name : names) {
        CameraSettings record;
        readSettings(file, name, record);
        profiles.insert(name, record);
    }

    file.beginGroup(kControlGroup);
    currentName = file.value(kCurrentKey, kFirstProfileName).toString();
    file.endGroup();

    if (profiles.isEmpty()) {
        currentName = kFirstProfileName;
        CameraSettings first = defaultRecord;
        first.name = currentName;
        profiles.insert(currentName, first);
    }
}

bool CameraSettingsManager::readSettings(QSettings& file, const QString& name,
                                         CameraSettings& record) const
{
    record = defaultRecord;
    file.beginGroup(name);
    record.name = name;
    const auto reportInvalid = [&](const QVariant& value, const QString& key) {
        logSettingsProblem(QString("Profile \"%1\" in %2: value \"%3\" of %4 is not valid; using the default")
                               .arg(name, file.fileName(), value.toString(), key));
    };
    for (const SettingsField& field : settingsFields()) {
        const QVariant value = file.value(field.key);
        if (!value.isValid())
            continue;
        const auto range = acceptedRanges.constFind(QLatin1String(field.key));
        const bool loaded = range != acceptedRanges.cend() && field.loadWithin
                                ? field.loadWithin(record, value, range->first, range->second)
                                : field.load(record, value);
        if (!loaded)
            reportInvalid(value, field.key);
    }
    for (auto it = record.extraValues.begin(); it != record.extraValues.end(); ++it) {
        QVariant value = file.value(it.key());
        if (!value.isValid())
            continue;
        if (value.convert(it.value().userType()))
            it.value() = value;
        else
            reportInvalid(file.value(it.key()), it.key());
    }
    file.endGroup();
    return true;
}

bool CameraSettingsManager::writeSettings(QSettings& file, const QString& name,
                                          const CameraSettings& record) const
{
    file.beginGroup(kControlGroup);
    QStringList names = file.value(kListKey).toStringList();
    if (!names.contains(name)) {
        names.append(name);
        file.setValue(kListKey, names);
    }
    file.endGroup();

    file.beginGroup(name);
    for (const SettingsField& field : settingsFields())
        file.setValue(field.key, field.store(record));
    for (auto it = record.extraValues.cbegin(); it != record.extraValues.cend(); ++it) {
        if (!readOnlyKeys.contains(it.key()))
            file.setValue(it.key(), writtenValues.value(it.key(), it.value()));
    }
    file.endGroup();
    return true;
}

bool CameraSettingsManager::save()
{
    QMutexLocker lock(&mutex);
    return saveLocked();
}

// The file is written beside the old one and renamed over it, so a crash never leaves a
// half-written profile file.
bool CameraSettingsManager::saveLocked()
{
    if (filePath.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath())) {
        logSettingsProblem(QString("Cannot create the folder of %1").arg(filePath));
        return false;
    }
    QTemporaryFile scratch(filePath + ".XXXXXX");
    if (!scratch.open()) {
        logSettingsProblem(QString("Cannot write %1").arg(scratch.fileTemplate()));
        return false;
    }
    const QString scratchPath = scratch.fileName();
    scratch.close();

    {
        QSettings file(scratchPath, QSettings::IniFormat);
        file.clear();
        file.beginGroup(kControlGroup);
        file.setValue(kListKey, QStringList(profiles.keys()));
        file.setValue(kTypeKey, type);
        file.setValue(kCurrentKey, currentName);
        file.endGroup();
        for (auto it = profiles.cbegin(); it != profiles.cend(); ++it)
            writeSettings(file, it.key(), it.value());
        file.sync();
        if (file.status() != QSettings::NoError) {
            logSettingsProblem(QString("Cannot write %1").arg(scratchPath));
            return false;
        }
    }
    if (std::rename(QFile::encodeName(scratchPath).constData(),
                    QFile::encodeName(filePath).constData()) != 0) {
        logSettingsProblem(QString("Cannot replace %1").arg(filePath));
        return false;
    }
    return true;
}

bool CameraSettingsManager::contains(const QString& name) const
{
    QMutexLocker lock(&mutex);
    return profiles.contains(name);
}

bool CameraSettingsManager::setCurrentSettings(const QString& name)
{
    QMutexLocker lock(&mutex);
    if (!profiles.contains(name))
        return false;
    currentName = name;
    return true;
}

CameraSettings CameraSettingsManager::settings(const QString& name) const
{
    QMutexLocker lock(&mutex);
    return profiles.value(name, defaultRecord);
}

CameraSettings CameraSettingsManager::currentSettings() const
{
    QMutexLocker lock(&mutex);
    return profiles.value(currentName, defaultRecord);
}

QString CameraSettingsManager::currentSettingsName() const
{
    QMutexLocker lock(&mutex);
    return currentName;
}

void CameraSettingsManager::setSettings(const CameraSettings& record)
{
    QMutexLocker lock(&mutex);
    profiles.insert(record.name, record);
}

int CameraSettingsManager::removeSettings(const QString& name)
{
    QMutexLocker lock(&mutex);
    return profiles.remove(name);
}

void CameraSettingsManager::resetCurrentSettings()
{
    QMutexLocker lock(&mutex);
    CameraSettings record = defaultRecord;
    record.name = currentName;
    profiles.insert(currentName, record);
}

CameraSettings CameraSettingsManager::defaultSettings() const
{
    QMutexLocker lock(&mutex);
    return defaultRecord;
}

int CameraSettingsManager::count() const
{
    QMutexLocker lock(&mutex);
    return profiles.size();
}

void CameraSettingsManager::settingsValues(QList<CameraSettings>& values) const
{
    QMutexLocker lock(&mutex);
    values = profiles.values();
}

QString CameraSettingsManager::deviceType() const
{
    QMutexLocker lock(&mutex);
    return type;
}

void CameraSettingsManager::setReadOnlyKeys(const QStringList& keys)
{
    QMutexLocker lock(&mutex);
    readOnlyKeys = keys;
}

void CameraSettingsManager::setWrittenValues(const QVariantMap& values)
{
    QMutexLocker lock(&mutex);
    writtenValues = values;
}

void CameraSettingsManager::setAcceptedRange(const QString& key, double minimum, double maximum)
{
    QMutexLocker lock(&mutex);
    acceptedRanges.insert(key, qMakePair(minimum, maximum));
}

QString CameraSettingsManager::fileName() const
{
    QMutexLocker lock(&mutex);
    return filePath;
}

}  // namespace CameraDevice
