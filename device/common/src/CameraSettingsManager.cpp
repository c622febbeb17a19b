/*
 * Keeps the profiles of one camera type in memory and in an INI file that other processes may
 * write as well. Loading remembers what the file held; saving reads the file again under its lock,
 * merges in only what was changed here since, and replaces the file. Edits merely mark the store
 * as changed, and they reach the file on save(), before another load, or on destruction. The mutex
 * guards the state in memory: public methods take it, while loadLocked, saveLocked and the helpers
 * they use expect it to be held.
 */
#include "CameraSettingsManager.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>
#include <algorithm>

#include <platform/FileStore.h>

#include "SettingsFields.h"
#include "SettingsFile.h"

namespace CameraDevice {

namespace {

// The section with the store's own keys, next to one section per profile; recovery from a damaged
// file must skip it.
const char* const kControlGroup = "Settings";
const char* const kListKey = "SettingsList";
const char* const kTypeKey = "DeviceType";
const char* const kCurrentKey = "CurrentSettings";
const char* const kFirstProfileName = "Settings-1";

// A free name beside the file for keeping a damaged copy: "<file>.damaged", then
// "<file>.damaged-2" and so on.
QString asideName(const QString& path)
{
    QString name = path + ".damaged";
    // With both x.damaged and x.damaged-2 present, the result is x.damaged-3. The name has to be
    // free because QFile::rename does not overwrite an existing file.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QString("%1.damaged-%2").arg(path).arg(n);
    return name;
}

// The lock every reader and writer of a profile file holds, beside the file a link leads to;
// its file goes with the lock.
class ProfileFileLock {
public:
    explicit ProfileFileLock(const QString& filePath)
        : lock(QFile::encodeName(filePath + ".lock").toStdString(), true,
               platform::FileLock::LockFile::RemovedOnRelease)
    {
    }
    bool isLocked() const { return lock.isLocked(); }

private:
    platform::FileLock lock;
};

}  // namespace

CameraSettingsManager::CameraSettingsManager(const QString& deviceType, QObject* parent)
    : CameraSettingsManager(deviceType, usb2DefaultSettings(QString()), parent)
{
}

CameraSettingsManager::CameraSettingsManager(const QString& deviceType,
                                             const CameraSettings& defaults, QObject* parent)
    : CameraSettingsManager(defaults, parent)
{
    // Runs after the delegated constructor has set the default record, which every profile read
    // from the file starts from. Rules given later through setAcceptedValues do not affect this
    // first load.
    load(deviceType);
}

// Reads no file, so rules can be set before load() is called. Until then there is no path, and
// saving is refused.
CameraSettingsManager::CameraSettingsManager(const CameraSettings& defaults, QObject* parent)
    : QObject(parent), currentName("settings-1"), defaultRecord(defaults)
{
}

// The last chance to write pending edits. Nobody receives the result here, so a caller that needs
// it calls save() beforehand.
CameraSettingsManager::~CameraSettingsManager()
{
    QMutexLocker lock(&mutex);
    if (changed)
        saveLocked();
}

void CameraSettingsManager::load(const QString& deviceType)
{
    QMutexLocker lock(&mutex);
    loadLocked(deviceType);
}

void CameraSettingsManager::loadLocked(const QString& deviceType)
{
    // Pending edits belong to the file loaded before, so they must be written while type and
    // filePath still point to it.
    if (changed)
        saveLocked();

    type = deviceType;
    filePath = settingsFilePath(deviceType);
    changed = false;
    const QString sharedFile = resolvedSettingsFile(filePath);
    FileContents contents;
    // Loading creates no folder. Without one there is nowhere to put the lock file and nothing to
    // read, so the contents stay empty.
    if (QFileInfo(sharedFile).absoluteDir().exists()) {
        const ProfileFileLock lock(sharedFile);
        // Without the lock, leftover save files might belong to a save still running elsewhere, so
        // they are left alone. The profiles are read all the same, since a save replaces the file
        // by a rename and never leaves it half written.
        if (lock.isLocked())
            removeStaleSaveFiles(sharedFile);
        contents = readFile(sharedFile, true);
    }
    // The second copy is the baseline: merged() compares against it to tell what was changed or
    // removed here.
    profiles = profilesInFile = contents.profiles;
    currentName = currentNameInFile = contents.currentName;
    placeholderName.clear();
    // There is always a profile to work with, even without a file. This one is remembered as a
    // placeholder, and the store is not marked as changed, so merely loading writes nothing and
    // the made-up profile cannot displace a real one of the same name.
    if (profiles.isEmpty()) {
        currentName = kFirstProfileName;
        CameraSettings first = defaultRecord;
        first.name = currentName;
        profiles.insert(currentName, first);
        placeholderName = currentName;
    }
}

CameraSettingsManager::FileContents CameraSettingsManager::readFile(const QString& sharedFile, bool report) const
{
    FileContents contents;
    contents.exists = QFileInfo::exists(sharedFile);
    QSettings file(sharedFile, QSettings::IniFormat);
    file.beginGroup(kControlGroup);
    const QStringList names = file.value(kListKey).toStringList();
    contents.currentName = file.value(kCurrentKey, kFirstProfileName).toString();
    file.endGroup();
    // A file that holds anything gives its list; without one, the list is damaged.
    contents.damaged = file.status() != QSettings::NoError || (names.isEmpty() && QFileInfo(sharedFile).size() > 0);
    // A missing or empty file has no names and size 0, so it counts as undamaged and gives no
    // profiles. A file with content but no list is damaged, and its profiles are looked for among
    // its sections.
    for (const QString& name : contents.damaged ? profileSections(file) : names) {
        CameraSettings record;
        readSettings(file, name, record, report);
        contents.profiles.insert(name, record);
    }
    if (contents.damaged && report)
        logSettingsProblem(QString("Settings file %1 is damaged (its profile list cannot be read); %2 profile(s) "
                                   "recovered from its sections. It is kept aside before it is next written.")
                               .arg(sharedFile)
                               .arg(contents.profiles.size()));
    return contents;
}

// Finds profiles without the list, by their contents: a section counts when it holds a key of the
// shared record or one of the family's own.
QStringList CameraSettingsManager::profileSections(QSettings& file) const
{
    QStringList keys;
    for (const SettingsField& field : settingsFields())
        keys << field.key;
    keys << defaultRecord.extraValues.keys();
    QStringList sections;
    for (const QString& group : file.childGroups()) {
        if (group == kControlGroup)
            continue;
        file.beginGroup(group);
        const QStringList held = file.childKeys();
        file.endGroup();
        // One known key is enough, so a section that has lost some of its lines is still
        // recovered; readSettings fills the gaps with defaults.
        if (std::any_of(held.begin(), held.end(), [&](const QString& key) { return keys.contains(key); }))
            sections << group;
    }
    return sections;
}

// The stored value must first parse as the default value's type and then pass the rule. On failure
// `value` is left untouched, which callers rely on to keep the default.
bool CameraSettingsManager::loadValue(const QString& key, const QVariant& stored, const QVariant& defaultValue,
                                      const AcceptedValues& ownRule, QVariant& value) const
{
    const std::optional<QVariant> parsed = parseStoredValue(valueTypeOf(defaultValue), stored);
    const auto accepted = acceptedValues.constFind(key);
    // A rule set for the key replaces the field's own rule; the two are not combined.
    const AcceptedValues& rule = accepted != acceptedValues.cend() ? *accepted : ownRule;
    if (!parsed || !rule.accepts(*parsed))
        return false;
    value = *parsed;
    return true;
}

bool CameraSettingsManager::readSettings(QSettings& file, const QString& name, CameraSettings& record,
                                         bool report) const
{
    // Starting from the whole default record means that a missing or refused key simply keeps its
    // default.
    record = defaultRecord;
    file.beginGroup(name);
    record.name = name;
    const auto reportInvalid = [&](const QVariant& value, const QString& key) {
        if (report)
            logSettingsProblem(QString("Profile \"%1\" in %2: value \"%3\" of %4 is not valid; using the default")
                                   .arg(name, file.fileName(), value.toString(), key));
    };
    for (const SettingsField& field : settingsFields()) {
        const QVariant stored = file.value(field.key);
        QVariant value;
        // An absent key is no error, so it is not reported.
        if (!stored.isValid())
            continue;
        if (loadValue(field.key, stored, field.store(defaultRecord), field.ownRule, value))
            field.assign(record, value);
        else
            reportInvalid(stored, field.key);
    }
    for (auto it = record.extraValues.begin(); it != record.extraValues.end(); ++it) {
        const QVariant stored = file.value(it.key());
        if (!stored.isValid())
            continue;
        // The entry serves both as the default that gives the type and as the target. This works
        // because loadValue assigns only at the end, once the value has been accepted.
        if (!loadValue(it.key(), stored, it.value(), AcceptedValues::anyOfItsType(), it.value()))
            reportInvalid(stored, it.key());
    }
    file.endGroup();
    return true;
}

bool CameraSettingsManager::writeSettings(QSettings& file, const QString& name,
                                          const CameraSettings& record) const
{
    file.beginGroup(kControlGroup);
    QStringList names = file.value(kListKey).toStringList();
    // During a full save the list is already complete, so nothing is appended; the check also
    // keeps a name from being listed twice.
    if (!names.contains(name)) {
        names.append(name);
        file.setValue(kListKey, names);
    }
    file.endGroup();

    file.beginGroup(name);
    for (const SettingsField& field : settingsFields())
        file.setValue(field.key, field.store(record));
    for (auto it = record.extraValues.cbegin(); it != record.extraValues.cend(); ++it) {
        // Read-only keys are taken from a file but not written. A key in writtenValues is saved
        // with the value given there instead of the profile's.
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

bool CameraSettingsManager::saveLocked()
{
    if (filePath.isEmpty())
        return false;
    const QString sharedFile = resolvedSettingsFile(filePath);
    // The lock file lies in the same folder, so the folder must exist before the lock is taken.
    if (!QDir().mkpath(QFileInfo(sharedFile).absolutePath())) {
        logSettingsProblem(QString("Cannot create the folder of %1").arg(sharedFile));
        return false;
    }
    const ProfileFileLock lock(sharedFile);
    // Reading, merging and replacing must happen under one lock; otherwise another process could
    // save in between and its changes would be overwritten.
    if (!lock.isLocked()) {
        logSettingsProblem(QString("Cannot lock %1").arg(sharedFile));
        return false;
    }
    removeStaleSaveFiles(sharedFile);
    // Invalid values are not reported on this read, so saving does not repeat the messages of a
    // load.
    const FileContents contents = merged(readFile(sharedFile, false));
    if (!writeFile(sharedFile, contents))
        return false;
    // The merged result becomes both the working state and the new baseline, so profiles saved by
    // other processes appear here too. This happens only after a successful write: after a failure
    // the edits stay pending and a later save tries again.
    profiles = profilesInFile = contents.profiles;
    currentName = currentNameInFile = contents.currentName;
    placeholderName.clear();
    changed = false;
    return true;
}

// A three-way merge of the baseline, the state in memory and the file as it is now. Say the
// baseline was A and B, A was edited and B removed here, and another process has added C: the
// result is the edited A and C.
CameraSettingsManager::FileContents CameraSettingsManager::merged(const FileContents& now) const
{
    // Starting from the file keeps profiles that only other processes know, and carries along the
    // exists and damaged flags that writeFile needs.
    FileContents result = now;
    QSet<QString> names;
    for (const QString& name : profiles.keys() + profilesInFile.keys())
        names.insert(name);
    for (const QString& name : names) {
        const bool held = profiles.contains(name);
        // An untouched placeholder is written only if the file has no profile of that name by now.
        if (held && name == placeholderName) {
            if (!now.profiles.contains(name))
                result.profiles.insert(name, profiles.value(name));
        } else if (held && (!profilesInFile.contains(name) || profiles.value(name) != profilesInFile.value(name))) {
            // A profile added or edited here wins over the file's version, even if that was
            // changed or removed meanwhile. One left unchanged here follows the file.
            result.profiles.insert(name, profiles.value(name));
        } else if (!held && profilesInFile.contains(name)) {
            result.profiles.remove(name);
        }
    }
    // The choice made by another process stands unless a different profile was chosen here, or
    // there is no file to take it from.
    if (currentName != currentNameInFile || !now.exists)
        result.currentName = currentName;
    return result;
}

// The file is written beside the old one, flushed and renamed over it, so a crash never
// leaves a half-written profile file. A damaged file is first kept aside.
bool CameraSettingsManager::writeFile(const QString& sharedFile, const FileContents& contents)
{
    const auto writeProfiles = [&](const std::string& newFile) {
        QSettings file(QFile::decodeName(newFile.c_str()), QSettings::IniFormat);
        file.beginGroup(kControlGroup);
        file.setValue(kListKey, QStringList(contents.profiles.keys()));
        file.setValue(kTypeKey, type);
        file.setValue(kCurrentKey, contents.currentName);
        file.endGroup();
        for (auto it = contents.profiles.cbegin(); it != contents.profiles.cend(); ++it)
            writeSettings(file, it.key(), it.value());
        // Forces the write now, so that status() can show a failure; left to the QSettings
        // destructor, it would go unnoticed and a bad file could replace the good one.
        file.sync();
        if (file.status() != QSettings::NoError) {
            logSettingsProblem(QString("Cannot write %1").arg(file.fileName()));
            return false;
        }
        return true;
    };
    const auto keepDamagedAside = [&] {
        if (replaceRefusedByHook())
            return false;
        // Only an existing damaged file is worth keeping; any other is simply replaced.
        if (!contents.damaged || !contents.exists)
            return true;
        const QString aside = asideName(sharedFile);
        if (!QFile::rename(sharedFile, aside)) {
            logSettingsProblem(QString("Cannot keep the damaged %1 aside; it is left as it is").arg(sharedFile));
            return false;
        }
        logSettingsProblem(QString("The damaged %1 is kept as %2").arg(sharedFile, aside));
        return true;
    };
    if (!platform::replaceFileWith(QFile::encodeName(sharedFile).toStdString(), writeProfiles, keepDamagedAside)) {
        logSettingsProblem(QString("Cannot replace %1").arg(sharedFile));
        return false;
    }
    return true;
}

// Editing the placeholder makes it a real profile, which merged() then writes like any other added
// one. The caller holds the mutex.
void CameraSettingsManager::markChanged(const QString& name)
{
    changed = true;
    if (name == placeholderName)
        placeholderName.clear();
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
    // An earlier unsaved change stays marked, and choosing the profile that is already current
    // causes no write.
    changed = changed || name != currentName;
    currentName = name;
    return true;
}

CameraSettings CameraSettingsManager::settings(const QString& name) const
{
    QMutexLocker lock(&mutex);
    // An unknown name gives the default record under the default's own name, not the requested
    // one; contains() tells the two cases apart.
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
    // The record's name is its key, so this replaces a profile of that name or adds a new one.
    profiles.insert(record.name, record);
    markChanged(record.name);
}

int CameraSettingsManager::removeSettings(const QString& name)
{
    QMutexLocker lock(&mutex);
    // The current name is not touched. After removing the current profile the caller has to choose
    // another; until then currentSettings() gives the defaults.
    const int removed = profiles.remove(name);
    if (removed > 0)
        markChanged(name);
    return removed;
}

void CameraSettingsManager::resetCurrentSettings()
{
    QMutexLocker lock(&mutex);
    CameraSettings record = defaultRecord;
    // The default record carries its own name, so the profile's name must be put back before it is
    // stored.
    record.name = currentName;
    profiles.insert(currentName, record);
    markChanged(currentName);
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

// Takes effect at the next write and does not itself mark the store as changed.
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

// Applies to files read from now on; profiles already in memory are not checked again.
void CameraSettingsManager::setAcceptedValues(const QString& key, const AcceptedValues& accepted)
{
    QMutexLocker lock(&mutex);
    acceptedValues.insert(key, accepted);
}

QString CameraSettingsManager::fileName() const
{
    QMutexLocker lock(&mutex);
    return filePath;
}

}  // namespace CameraDevice
