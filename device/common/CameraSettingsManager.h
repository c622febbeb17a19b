#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include "AcceptedValues.h"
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
// Several processes may keep profiles in one file, also through symbolic links to it: load()
// and save() hold the file's lock ("<file>.lock" beside the file the links lead to, removed
// when let go), and save() reads the file again and merges: the profiles this store added,
// changed or removed since it read the file take their new state, every other profile and
// the current name stay as the file has them now. Both remove what a writer that died
// before its rename left beside the file, once no process has that writer's process id.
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
    // The values a profile file may give a key of the record, in place of those of the USB2
    // panel's control (for a plug-in whose control differs, such as a contrast of -100 to
    // 100, or a key it only stores). Other values load as the default, with a log line.
    void setAcceptedValues(const QString& key, const AcceptedValues& accepted);
    // The full path of the profile file; empty until load().
    QString fileName() const;

private:
    using Profiles = QMap<QString, CameraSettings>;
    // What the file holds.
    struct FileContents {
        Profiles profiles;
        QString currentName;
        bool exists = false;
        bool damaged = false;
    };

    void loadLocked(const QString& deviceType);
    bool saveLocked();
    // Reads the profile file, whose links `sharedFile` has followed; `report` logs damage and
    // invalid values.
    FileContents readFile(const QString& sharedFile, bool report) const;
    // The file's contents with this store's changes since it last read or wrote the file.
    FileContents merged(const FileContents& now) const;
    bool writeFile(const QString& sharedFile, const FileContents& contents);
    bool readSettings(QSettings& file, const QString& name, CameraSettings& record, bool report) const;
    bool writeSettings(QSettings& file, const QString& name, const CameraSettings& record) const;
    bool loadValue(const QString& key, const QVariant& stored, const QVariant& defaultValue,
                   const AcceptedValues& ownRule, QVariant& value) const;
    // The sections of a file that hold at least one profile key.
    QStringList profileSections(QSettings& file) const;
    void markChanged(const QString& name);

    mutable QMutex mutex;  // guards everything below
    QString type;
    QString filePath;
    QString currentName;
    Profiles profiles;
    // The profiles and current name as this store last read or wrote them.
    Profiles profilesInFile;
    QString currentNameInFile;
    // The profile made from the default record because the file held none, while no
    // operation changed it.
    QString placeholderName;
    CameraSettings defaultRecord;
    QStringList readOnlyKeys;
    QVariantMap writtenValues;
    QMap<QString, AcceptedValues> acceptedValues;
    bool changed = false;  // memory differs from the file
};

}  // namespace CameraDevice
