#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include "CameraSettings.h"

class QSettings;

namespace CameraDevice {

// The settings profiles of one device type (or one camera): named CameraSettings records
// in memory and in the ini file "Device/<type>-Settings.ini" under the host's system
// directory. The file is read by load() and rewritten as a whole by save(), which runs
// when the store is destroyed or moved to another file after a change; every other
// operation changes memory only. A file whose profile list cannot be read (or that cannot
// be parsed at all) is damaged: its profiles are recovered from the sections that hold
// profile keys, the damage is logged, and the damaged file is kept aside as
// "<file>.damaged" before a new one is written.
//
// Every operation is serialised by the store's own lock, so the frame callback of a
// camera thread may read the current profile while the GUI thread edits profiles.
class CameraSettingsManager : public QObject {
    Q_OBJECT
public:
    // Opens the file for deviceType and reads its profiles. Without a default record the
    // reference USB2 model's is used.
    CameraSettingsManager(const QString& deviceType, QObject* parent = nullptr);
    CameraSettingsManager(const QString& deviceType, const CameraSettings& defaults,
                          QObject* parent = nullptr);
    // No file until load() is called.
    explicit CameraSettingsManager(const CameraSettings& defaults = usb2DefaultSettings(QString()),
                                   QObject* parent = nullptr);
    ~CameraSettingsManager() override;

    void load(const QString& deviceType);
    // Writes the file now, changed or not. Returns false when it could not be written; the
    // previous file then stays.
    bool save();

    bool contains(const QString& name) const;
    bool setCurrentSettings(const QString& name);
    // The named profile, or a copy of the default record when there is none.
    CameraSettings settings(const QString& name) const;
    CameraSettings currentSettings() const;
    QString currentSettingsName() const;
    // Stores the record under its own name, replacing or adding a profile.
    void setSettings(const CameraSettings& record);
    int removeSettings(const QString& name);
    void resetCurrentSettings();
    CameraSettings defaultSettings() const;
    int count() const;
    // Every profile, in ascending order of name.
    void settingsValues(QList<CameraSettings>& values) const;

    QString deviceType() const;
    // Extra keys of the default record that profiles take from the file but that save()
    // never writes: the file holds them only when a person wrote them into it.
    void setReadOnlyKeys(const QStringList& keys);
    // Extra keys of the default record that save() writes with the value given here,
    // whatever the profile holds (a flag that tells whether a profile was ever written).
    void setWrittenValues(const QVariantMap& values);
    // A numeric key of the record whose stored values are taken within [minimum, maximum]
    // in place of the range of the USB2 panel's control (for a plug-in whose control
    // differs, such as a contrast of -100 to 100).
    void setAcceptedRange(const QString& key, double minimum, double maximum);
    // The full path of the profile file; empty until load().
    QString fileName() const;

private:
    void loadLocked(const QString& deviceType);
    bool saveLocked();
    bool readSettings(QSettings& file, const QString& name, CameraSettings& record) const;
    bool writeSettings(QSettings& file, const QString& name, const CameraSettings& record) const;
    // The sections of a file that hold at least one profile key.
    QStringList profileSections(QSettings& file) const;

    mutable QMutex mutex;  // guards everything below
    QString type;
    QString filePath;
    QString currentName;
    QMap<QString, CameraSettings> profiles;
    CameraSettings defaultRecord;
    QStringList readOnlyKeys;
    QVariantMap writtenValues;
    QMap<QString, QPair<double, double>> acceptedRanges;
    bool changed = false;  // memory differs from the file
    bool damaged = false;  // the file was damaged when loaded
};

}  // namespace CameraDevice
