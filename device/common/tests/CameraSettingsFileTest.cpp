/*
 * Checks how a settings store reads and writes its INI profile file, with damaged files, refused
 * saves, links and unacceptable values among the cases. The type names the file, and each test
 * uses type names of its own, so no two tests work on the same profile file. A changed store
 * writes when it is saved, destroyed or loaded with another type, so the inner blocks that end a
 * store's life decide when the file can be read back. Raw QSettings objects sit in such blocks
 * too, because their destructor brings the values to disk before a store reads them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <cerrno>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include <Base/Log.h>

#include "CameraSettingsManager.h"
#include "HostileProfiles.h"
#include "src/SettingsFile.h"

using CameraDevice::CameraSettings;
using CameraDevice::CameraSettingsManager;
using CameraDevice::usb2DefaultSettings;

namespace {

// The keys expected in a written profile section, spelled as in the file. The profile's name is
// not among them, since it is the section's name.
const QStringList kKeys{
    "ImageType", "AwbMethod", "RedGain", "GreenGain", "BlueGain", "Brightness", "Gamma",
    "Contrast", "Saturation", "Hue", "Sharpness", "AeState", "AeTarget", "ExposureTime",
    "ColorEnhancementEnable", "AnalogGain", "FrameSpeed", "DataWide", "Monochrome",
    "Horizontal", "Vertical", "LightFrquency", "B2RGBMode", "Clip", "ROI", "DigitalZoom",
    "IsFastSnap", "Resolution", "CaptureResolution", "UsmSharpen", "UsmRadius", "UsmAmount",
    "UsmThreshold", "isDenoise", "DenoiseMethod", "LensDistort", "LensDistortBrighten",
    "LensDistortParam1", "LensDistortParam2"};

// A profile in which every value differs from the reference defaults.
CameraSettings unusualProfile(const QString& name)
{
    CameraSettings s = usb2DefaultSettings("QUESSA");
    s.name = name;
    s.ImageType = "png";
    s.AwbMethod = 2;
    s.RedGain = 250;
    s.GreenGain = 251;
    s.BlueGain = 252;
    s.Brightness = -37;
    s.Gamma = 740;
    s.Contrast = 123;
    s.Saturation = 201;
    s.Hue = 17;
    s.Sharpness = 19;
    s.AeState = false;
    s.AeTarget = 155;
    // The fractions used here, such as 12.375 and -99.25, are exact in binary, so a round trip
    // through text can be compared with plain equality.
    s.ExposureTime = 12.375;
    s.ColorEnhancementEnable = true;
    s.AnalogGain = 777;
    s.FrameSpeed = 3;
    s.DataWide = 1;
    s.Monochrome = true;
    s.Horizontal = true;
    s.Vertical = true;
    s.LightFrquency = 1;
    s.B2RGBMode = 6;
    s.Clip = true;
    s.ROI = QRect(16, 24, 640, 482);
    s.DigitalZoom = 2.5;
    s.IsFastSnap = true;
    s.Resolution = 4;
    s.CaptureResolution = 0;
    s.UsmSharpen = true;
    s.UsmRadius = 12.25;
    s.UsmAmount = 3.5;
    s.UsmThreshold = 9;
    s.isDenoise = true;
    s.DenoiseMethod = 2;
    s.LensDistort = true;
    s.LensDistortBrighten = 42.5;
    s.LensDistortParam1 = -99.25;
    s.LensDistortParam2 = 0.75;
    return s;
}

// Collects log texts while it lives. Declare it before the store whose loading should be observed.
// The destructor sets an empty observer and does not bring back an earlier one, so two of these
// must not overlap.
class CapturedLog {
public:
    CapturedLog()
    {
        // The observer holds a pointer to this object, which is why the destructor has to take it
        // out again.
        Base::setLogObserver([this](int, const QString& text) { lines << text; });
    }
    ~CapturedLog() { Base::setLogObserver({}); }
    QStringList lines;
};

// A child process that runs until the object goes.
class LiveProcess {
public:
    // The child blocks reading a pipe on which nothing is ever written. When the parent closes its
    // write end, the read returns 0 for end of file and the child exits.
    LiveProcess()
    {
        if (pipe(channel) != 0)
            ADD_FAILURE() << "no pipe";
        id = fork();
        if (id == 0) {
            // The child's own copy of the write end would keep the pipe open, and the read would
            // never see its end.
            close(channel[1]);
            char byte = 0;
            // Only a read interrupted by a signal is repeated; end of file and other errors leave
            // the loop.
            while (read(channel[0], &byte, 1) < 0 && errno == EINTR) {
            }
            // _exit skips the exit handlers and stream flushing that the child inherited from the
            // test program.
            _exit(0);
        }
        close(channel[0]);
    }
    ~LiveProcess()
    {
        // The write end has to be closed before the wait: the child ends only once it is closed,
        // so the other order would block for ever.
        close(channel[1]);
        waitpid(id, nullptr, 0);
    }
    pid_t id = -1;

private:
    int channel[2] = {-1, -1};
};

// The process id of a process that has ended.
pid_t goneProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    // Until it is waited for, an ended child stays as a zombie and its id still counts as a
    // process.
    waitpid(child, nullptr, 0);
    return child;
}

// The profile file of a type, which does not exist afterwards.
QString fileOf(const QString& type)
{
    // The store itself works out the path, so the tests do not repeat its naming rule. The probe
    // is gone before the removal, so nothing it might write on destruction can bring the file
    // back.
    QString path;
    {
        CameraSettingsManager probe;
        probe.load(type);
        path = probe.fileName();
    }
    QFile::remove(path);
    return path;
}

}  // namespace

TEST(CameraSettingsFile, EveryKeyRoundTrips)
{
    QString path;
    const CameraSettings written = unusualProfile("Lab");
    {
        // The end of this block destroys the store, and the file is complete only after that.
        CameraSettingsManager store("RoundTrip");
        store.setSettings(written);
        ASSERT_TRUE(store.setCurrentSettings("Lab"));
        path = store.fileName();
    }
    EXPECT_TRUE(path.endsWith("/Device/RoundTrip-Settings.ini")) << path.toStdString();

    QSettings raw(path, QSettings::IniFormat);
    raw.beginGroup("Settings");
    // A new store starts with "Settings-1", so adding "Lab" makes two profiles, listed in sorted
    // order.
    EXPECT_EQ(raw.value("SettingsList").toStringList(), QStringList({"Lab", "Settings-1"}));
    EXPECT_EQ(raw.value("DeviceType").toString(), "RoundTrip");
    EXPECT_EQ(raw.value("CurrentSettings").toString(), "Lab");
    raw.endGroup();
    raw.beginGroup("Lab");
    // Comparing the whole sorted key list finds a surplus key as well as a missing one.
    QStringList stored = raw.childKeys();
    std::sort(stored.begin(), stored.end());
    QStringList expected = kKeys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(raw.value("ROI").toRect(), QRect(16, 24, 640, 482));
    raw.endGroup();

    CameraSettingsManager reread("RoundTrip");
    EXPECT_EQ(reread.count(), 2);
    EXPECT_EQ(reread.currentSettingsName(), "Lab");
    EXPECT_EQ(reread.currentSettings(), written);
}

TEST(CameraSettingsFile, RewrittenOnDestructionAndOnMove)
{
    auto store = std::make_unique<CameraSettingsManager>("MoveFrom");
    const QString first = store->fileName();
    store->setSettings(unusualProfile("kept"));
    // Loading another type first writes the changes to the old type's file, then starts afresh:
    // "kept" does not come along, and the count is 1 for the new type's own default profile.
    store->load("MoveTo");
    EXPECT_NE(store->fileName(), first);
    EXPECT_EQ(store->count(), 1);
    {
        // The store is still alive here, so this content can only come from the load, not from the
        // destructor.
        QSettings raw(first, QSettings::IniFormat);
        // Capitals sort before small letters, so "Settings-1" precedes "kept".
        EXPECT_EQ(raw.value("Settings/SettingsList").toStringList(),
                  QStringList({"Settings-1", "kept"}));
    }
    store->setSettings(unusualProfile("later"));
    const QString second = store->fileName();
    // Destroys the store without a call to save, so "later" reaches the file through the
    // destructor alone.
    store.reset();
    QSettings raw(second, QSettings::IniFormat);
    EXPECT_EQ(raw.value("later/AnalogGain").toInt(), 777);

    // Only the profile files are left in the folder: no scratch files of the rewrite.
    const QStringList files = QFileInfo(second).dir().entryList(QDir::Files);
    for (const QString& file : files)
        EXPECT_TRUE(file.endsWith("-Settings.ini")) << file.toStdString();
}

TEST(CameraSettingsFile, ListCleanedAndSortedAndUnknownKeysDroppedOnTheNextWrite)
{
    const QString path = fileOf("Untidy");
    {
        QSettings raw(path, QSettings::IniFormat);
        // Three entries with a duplicate and out of order. "Alpha" has no section at all, and
        // "Orphan" below has a section but no entry.
        raw.setValue("Settings/SettingsList", QStringList({"zeta", "Alpha", "zeta"}));
        raw.setValue("Settings/CurrentSettings", "missing");
        raw.setValue("Settings/Stray", 1);
        raw.setValue("zeta/RedGain", 11);
        raw.setValue("zeta/Mystery", "x");
        raw.setValue("Orphan/RedGain", 5);
    }
    {
        CameraSettingsManager store("Untidy");
        // The second "zeta" is dropped, which leaves "Alpha" and "zeta".
        EXPECT_EQ(store.count(), 2);
        // The current name stays although no profile has it.
        EXPECT_EQ(store.currentSettingsName(), "missing");
        EXPECT_EQ(store.currentSettings().name, "Default");
        // A profile lacking keys takes the defaults for them.
        CameraSettings expected = usb2DefaultSettings("QUESSA");
        expected.name = "zeta";
        expected.RedGain = 11;
        EXPECT_EQ(store.settings("zeta"), expected);
        // Setting a record equal to the loaded one still counts as a change, so the file is
        // rewritten when the block ends.
        store.setSettings(expected);
    }
    QSettings raw(path, QSettings::IniFormat);
    EXPECT_EQ(raw.value("Settings/SettingsList").toStringList(), QStringList({"Alpha", "zeta"}));
    EXPECT_FALSE(raw.contains("Settings/Stray"));
    EXPECT_FALSE(raw.contains("zeta/Mystery"));
    // With an intact list, a section the list does not name is no profile and goes with the
    // rewrite.
    EXPECT_FALSE(raw.contains("Orphan/RedGain"));
    // "Alpha" was only a name in the list; the rewrite gives it a full section of default values.
    EXPECT_EQ(raw.value("Alpha/LensDistortParam2").toDouble(), -11.0);
}

TEST(CameraSettingsFile, StoreWithoutChangesNeverWritesTheFile)
{
    const QString path = fileOf("Unchanged");
    {
        CameraSettingsManager store("Unchanged");
        // Neither reading a profile nor a refused choice of the current one counts as a change.
        store.settings("Settings-1");
        EXPECT_FALSE(store.setCurrentSettings("nobody"));
    }
    EXPECT_FALSE(QFile::exists(path)) << "a store of defaults only wrote a file";

    QByteArray written;
    {
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue("Settings/SettingsList", QStringList({"a"}));
        raw.setValue("Settings/CurrentSettings", "a");
        // A rewrite would drop this key, so it makes even a rewrite with the same profiles show up
        // in the byte comparison.
        raw.setValue("Settings/Stray", 1);
        raw.setValue("a/RedGain", 12);
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        written = file.readAll();
    }
    {
        CameraSettingsManager store("Unchanged");
        EXPECT_TRUE(store.setCurrentSettings("a"));
        // Changing type is a point at which a changed store writes, so the unchanged one is taken
        // through it as well as through destruction.
        store.load("UnchangedOther");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), written) << "choosing the current profile again is no change";
}

namespace {

// One way to damage a file. The name also becomes part of the type, so each case has its own file;
// apply gets the whole file and returns the damaged bytes; profilesRecoverable tells whether
// "Work" must still load.
struct Damage {
    const char* name;
    std::function<QByteArray(const QByteArray&)> apply;
    bool profilesRecoverable;
};

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes are on disk when this returns, because the QFile closes as it leaves scope. A failed
// open ends this helper only, not the test that called it.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Replaces the first occurrence only. An absent pattern gives empty bytes rather than the
// unchanged input, so the caller notices damage that did not take place.
QByteArray replaced(QByteArray bytes, const char* from, const QByteArray& to)
{
    const int at = bytes.indexOf(from);
    return at < 0 ? QByteArray() : bytes.replace(at, int(qstrlen(from)), to);
}

}  // namespace

// A damaged control section: the profiles the file still holds are kept, the damage is
// logged, the damaged file is never overwritten and is kept aside before a new one.
TEST(CameraSettingsFile, DamagedProfileListKeepsEveryProfile)
{
    // The NUL case passes its length, 8 + 1 + 5 = 14 bytes, since a plain C string would end at
    // the NUL. Cutting five bytes turns "[Settings]" into "ings]", which is no section header any
    // more. These cases touch the control section only, so the profile sections can still be read.
    const Damage damages[] = {
        {"NulByte", [](const QByteArray& b) { return replaced(b, "SettingsList=", QByteArray("Settings\0List=", 14)); }, true},
        {"FlippedByteInTheListKey", [](const QByteArray& b) { return replaced(b, "SettingsList=", "SettingsLisu="); }, true},
        {"SectionHeaderMissing", [](const QByteArray& b) { return replaced(b, "[Settings]\n", ""); }, true},
        {"FirstBytesCut", [](const QByteArray& b) { return b.mid(5); }, true},
        {"SavedAsUtf16", [](const QByteArray& b) {
             // A little-endian byte order mark, then each byte followed by a zero: "S" becomes 53
             // 00. This spoils the profile sections too, so nothing is expected back.
             QByteArray wide("\xFF\xFE", 2);
             for (char c : b)
                 wide.append(c).append('\0');
             return wide;
         }, false},
    };
    // Sections are written in order of name: "Work" after "Settings", so the control
    // section comes first in the file.
    const CameraSettings work = unusualProfile("Work");
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const QString type = QString("Damaged-%1").arg(damage.name);
        const QString path = fileOf(type);
        {
            CameraSettingsManager store(type);
            store.setSettings(work);
            ASSERT_TRUE(store.setCurrentSettings("Work"));
        }
        const QByteArray bytes = damage.apply(readBytes(path));
        // Empty bytes mean that the file was not written or that the pattern to damage was not
        // found.
        ASSERT_FALSE(bytes.isEmpty());
        writeBytes(path, bytes);
        {
            // Installed before the store is built, since the damage is reported while the file
            // loads.
            CapturedLog log;
            CameraSettingsManager store(type);
            if (damage.profilesRecoverable) {
                EXPECT_EQ(store.settings("Work"), work);
                EXPECT_TRUE(store.contains("Settings-1"));
            }
            ASSERT_FALSE(log.lines.isEmpty()) << "the damage was not logged";
            EXPECT_TRUE(log.lines.front().contains("damaged")) << log.lines.front().toStdString();
        }
        // The store above was only read, so its destructor must have left the damaged bytes alone.
        EXPECT_EQ(readBytes(path), bytes) << "the damaged file was overwritten without a change";
        {
            CameraSettingsManager store(type);
            // The first change to a damaged store: its write has to move the damaged bytes aside
            // before the new file takes their place.
            store.setSettings(unusualProfile("New"));
        }
        EXPECT_EQ(readBytes(path + ".damaged"), bytes) << "the damaged file was not kept aside";
        CameraSettingsManager reread(type);
        EXPECT_EQ(reread.settings("New"), unusualProfile("New"));
        // Recovered profiles are carried into the new file. In the UTF-16 case "Work" lives on
        // only in the copy kept aside.
        EXPECT_EQ(reread.contains("Work"), damage.profilesRecoverable);
        // fileOf removes the profile file alone, so the copy kept aside is cleared here for the
        // next run.
        QFile::remove(path + ".damaged");
    }
}

TEST(CameraSettingsFile, CrashBeforeTheRenameLeavesTheOldFileWhole)
{
    const QString path = fileOf("Crash");
    {
        CameraSettingsManager store("Crash");
        store.setSettings(unusualProfile("Lab"));
    }
    const QByteArray before = readBytes(path);
    const pid_t child = fork();
    if (child == 0) {
        // The hook runs during a save, before the new file takes the old one's place, and ends the
        // child there without destructors, as a crash would. The return is never reached; it only
        // gives the lambda its bool result. The parent's hook is untouched, since the child works
        // on its own copy of memory.
        CameraDevice::setSettingsReplaceHook([] {
            _exit(0);
            return true;
        });
        {
            CameraSettingsManager store("Crash");
            store.setSettings(unusualProfile("Other"));
        }
        _exit(3);  // the save should have crashed the child
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 shows that the child ended inside the hook; 3 would mean that the save went through
    // without calling it.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readBytes(path), before);

    CameraSettingsManager store("Crash");
    EXPECT_EQ(store.settings("Lab"), unusualProfile("Lab"));
    EXPECT_FALSE(store.contains("Other"));
    // Saves again in the folder where the child died in the middle of its write.
    store.setSettings(unusualProfile("Later"));
    EXPECT_TRUE(store.save()) << "a later save must still work";
}

TEST(CameraSettingsFile, RefusedSaveLeavesTheOldFileAndNoNewOneBesideIt)
{
    const QString path = fileOf("Refused");
    {
        CameraSettingsManager store("Refused");
        store.setSettings(unusualProfile("Lab"));
    }
    const QByteArray before = readBytes(path);
    // Lists the folder anew at each call, so that the names before and after can be compared.
    const auto files = [&path] { return QFileInfo(path).dir().entryList(QDir::Files).join(' ').toStdString(); };
    const std::string filesBefore = files();
    // A hook that returns true makes the save fail. The call returns the hook set before, which is
    // put back below.
    const CameraDevice::SettingsReplaceHook previous = CameraDevice::setSettingsReplaceHook([] { return true; });
    {
        CameraSettingsManager store("Refused");
        store.setSettings(unusualProfile("Other"));
        // Repeated saves would show scratch files piling up, one for each refusal.
        for (int save = 0; save < 3; ++save) EXPECT_FALSE(store.save());
    }
    // Put back only after the store is gone: its destructor can write as well, and without the
    // refusing hook "Other" would reach the file.
    CameraDevice::setSettingsReplaceHook(previous);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(files(), filesBefore);
}

TEST(CameraSettingsFile, InvalidValuesLoadAsDefaultsAndAreLogged)
{
    struct Case {
        const char* key;
        QVariant value;
    };
    // Each value is refused for its kind or its size: text where a number or a switch belongs,
    // "nan" and "inf", numbers out of range, a rectangle given as plain text, one starting left of
    // 0 and one 9000 wide, and an image type that looks like a path.
    const Case cases[] = {
        {"RedGain", "lots"},        {"RedGain", 1001},          {"Brightness", -101},
        {"AeTarget", 39},           {"AeState", "maybe"},       {"ExposureTime", "nan"},
        {"ExposureTime", -1.0},     {"UsmRadius", -1e9},        {"UsmAmount", 11},
        {"FrameSpeed", 4},          {"B2RGBMode", 8},           {"DenoiseMethod", -1},
        {"Resolution", 99},         {"ROI", "0 0 10 10"},       {"ROI", QRect(-4, 0, 10, 10)},
        {"ROI", QRect(0, 0, 9000, 10)}, {"ImageType", "../../x"}, {"LensDistortParam1", 1e6},
        {"DigitalZoom", "inf"},     {"AnalogGain", 5000},
    };
    const CameraSettings defaults = usb2DefaultSettings("LUMBRA");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toString().toStdString());
        // Cases with the same key, such as the three for ROI, share a file, which fileOf removes
        // before each of them.
        const QString type = QString("Invalid-%1").arg(c.key);
        const QString path = fileOf(type);
        {
            QSettings raw(path, QSettings::IniFormat);
            raw.setValue("Settings/SettingsList", QStringList({"p"}));
            // A valid neighbour: it must survive, which shows that one bad value does not throw
            // the whole profile back to the defaults.
            raw.setValue("p/GreenGain", 99);
            raw.setValue(QString("p/%1").arg(c.key), c.value);
        }
        CapturedLog log;
        CameraSettingsManager store(type, defaults);
        CameraSettings expected = defaults;
        expected.name = "p";
        expected.GreenGain = 99;
        EXPECT_EQ(store.settings("p"), expected);
        // Exactly one line, for the bad value; the many keys the profile lacks take their defaults
        // silently.
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines.front().contains(c.key)) << log.lines.front().toStdString();
    }
}

// Loading and saving remove the files that writers which died before their rename left
// beside the profile file, and nothing else: a running writer's files, a user's copies of
// the file and the profile files of types whose names begin like this file's stay as they are.
TEST(CameraSettingsFile, SweepRemovesOnlyDeadWritersFiles)
{
    const LiveProcess running;
    const QString live = QString::number(running.id);
    const QString gone = QString::number(goneProcessId());
    // A file placed next to the profile file: the suffix goes after the full file name, and stays
    // tells whether it must outlive the sweep.
    struct Beside {
        QString suffix;
        bool stays;
    };
    // The files to remove are named ".tmp-", a process id, "-" and a number, with nothing more,
    // ".lock" or six characters after a dot. Suffixes like ".backup" and ".050124" also have six
    // characters after the dot but lack the process id, and ".tmp-12-3-backup" has the wrong
    // ending. The id of twenty nines does not fit in 64 bits, so no running process can have it.
    const Beside beside[] = {
        {".backup", true},
        {".backup.2024-05-01", true},
        {".before", true},
        {".saved1", true},
        {".050124", true},
        {".tmp-mine", true},
        {".tmp-12-3-backup", true},
        {".tmp-12-3.old-copy", true},
        {".tmp-" + live + "-0", true},
        {".tmp-" + live + "-0.lock", true},
        {".tmp-" + live + "-1.Ab12Cd", true},
        {".tmp-" + gone + "-0", false},
        {".tmp-" + gone + "-0.lock", false},
        {".tmp-" + gone + "-1.Ab12Cd", false},
        {".tmp-99999999999999999999-0", false},
    };
    const QString path = fileOf("Sweep");
    {
        CameraSettingsManager store("Sweep");
        store.setSettings(unusualProfile("Lab"));
    }
    // Every neighbour gets this same content, so a file that was kept but altered is found as
    // well.
    const QByteArray copy = readBytes(path);
    for (const Beside& file : beside)
        writeBytes(path + file.suffix, copy);
    QStringList otherTypes;
    // A type's file name is the type followed by "-Settings.ini", so these two files begin with
    // this test's file name and go on much like a scratch file's.
    for (const QString& type : {QString("Sweep-Settings.ini.tmp-1-2"), QString("Sweep-Settings.ini.abcdef.x")}) {
        CameraSettingsManager other(type);
        other.setSettings(unusualProfile("Other"));
        otherTypes << other.fileName();
    }

    {
        CameraSettingsManager store("Sweep");
        store.setSettings(unusualProfile("Later"));
        EXPECT_TRUE(store.save());
    }
    for (const Beside& file : beside) {
        const QString name = path + file.suffix;
        const bool exists = QFileInfo::exists(name);
        EXPECT_EQ(exists, file.stays) << (file.stays ? "removed: " : "left: ") << file.suffix.toStdString();
        if (exists && file.stays) {
            EXPECT_EQ(readBytes(name), copy) << "changed: " << file.suffix.toStdString();
        }
        // Also removes the files that rightly stayed, so the next run starts without them.
        QFile::remove(name);
    }
    for (const QString& other : otherTypes) {
        EXPECT_TRUE(QFileInfo::exists(other)) << "another type's profile file was removed: " << other.toStdString();
        QFile::remove(other);
    }
}

// A profile file that is a symbolic link, also to a file that does not exist yet: the store
// writes the file the link leads to, keeps a damaged one aside beside it, and leaves the
// link a link with nothing beside it.
TEST(CameraSettingsFile, LinkedProfileFileIsWrittenWhereTheLinkLeads)
{
    // fileOf has removed any file or link at this path, which leaves the name free for the new
    // link.
    const QString link = fileOf("Linked");
    // Lies in a folder "Lab" next to the profile folder, so a file written beside the target
    // cannot be mistaken for one beside the link.
    const QString target = QDir::cleanPath(QFileInfo(link).absolutePath() + "/../Lab/Lab-Settings.ini");
    for (const QString& file : {link, target})
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    ASSERT_TRUE(QFile::link(target, link));
    // The pattern asks for a dot after the full name, so the link itself is not listed. Hidden and
    // system entries are included, which also brings in broken links.
    const auto nothingBesideTheLink = [&] {
        const QFileInfo file(link);
        return file.absoluteDir().entryList({file.fileName() + ".*"}, QDir::Files | QDir::Hidden | QDir::System);
    };
    {
        CameraSettingsManager store("Linked");
        store.setSettings(unusualProfile("Lab"));
        EXPECT_TRUE(store.save());
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link was replaced";
    EXPECT_EQ(CameraSettingsManager("Linked").settings("Lab"), unusualProfile("Lab"));
    EXPECT_TRUE(nothingBesideTheLink().isEmpty()) << nothingBesideTheLink().join(' ').toStdString();

    // Has a profile section but no control section, which counts as damaged.
    const QByteArray damaged("[Lab]\nRedGain=1\n");
    writeBytes(target, damaged);
    {
        CapturedLog log;
        CameraSettingsManager store("Linked");
        store.setSettings(unusualProfile("New"));
    }
    EXPECT_EQ(readBytes(target + ".damaged"), damaged) << "the damaged file was not kept aside beside itself";
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link was replaced";
    EXPECT_EQ(CameraSettingsManager("Linked").settings("New"), unusualProfile("New"));
    EXPECT_TRUE(nothingBesideTheLink().isEmpty()) << nothingBesideTheLink().join(' ').toStdString();
}

TEST(CameraSettingsFile, TypeCannotLeaveTheProfileFolder)
{
    // Both slashes become underscores, so the dots no longer lead to a parent folder and the name
    // stays a single file in the profile folder.
    const QString path = fileOf("../../escape");
    EXPECT_TRUE(path.endsWith("/Device/.._.._escape-Settings.ini")) << path.toStdString();
}

TEST(CameraSettingsFile, ExtraKeysOfOtherPluginsRoundTrip)
{
    CameraSettings defaults = usb2DefaultSettings("QUESSA");
    // A number, a switch and a text, since a plugin's own keys can be of different kinds. The
    // defaults also decide what is acceptable: "lots" below fails against the number 8.
    defaults.extraValues = {{"GlobalGain", 8}, {"isColor", true}, {"MediaSubtype", QString("YUY2")}};
    const QString path = fileOf("Extra");
    {
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue("Settings/SettingsList", QStringList({"a", "b"}));
        raw.setValue("a/GlobalGain", 12);
        raw.setValue("a/isColor", false);
        raw.setValue("b/GlobalGain", "lots");
    }
    {
        CapturedLog log;
        CameraSettingsManager store("Extra", defaults);
        // "a" has no MediaSubtype in the file, so that key comes from the defaults.
        EXPECT_EQ(store.settings("a").extraValues,
                  QVariantMap({{"GlobalGain", 12}, {"isColor", false}, {"MediaSubtype", QString("YUY2")}}));
        EXPECT_EQ(store.settings("b").extraValues, defaults.extraValues);
        // The one line is for GlobalGain of "b"; keys missing from either profile are not logged.
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines.front().contains("GlobalGain"));
        CameraSettings changed = store.settings("b");
        changed.extraValues["MediaSubtype"] = QString("MJPG");
        store.setSettings(changed);
    }
    CameraSettingsManager reread("Extra", defaults);
    EXPECT_EQ(reread.settings("b").extraValues.value("MediaSubtype").toString(), "MJPG");
    EXPECT_EQ(reread.settings("a").extraValues.value("GlobalGain").toInt(), 12);
}

TEST(CameraSettingsFile, ReadOnlyKeysAreReadButNeverWritten)
{
    CameraSettings defaults = usb2DefaultSettings("QUESSA");
    defaults.extraValues = {{"TryWidth", 0}, {"MediaSubtype", -1}, {"Kept", 3}};
    const QString path = fileOf("ReadOnly");
    {
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue("Settings/SettingsList", QStringList({"a"}));
        raw.setValue("a/TryWidth", 1280);
        raw.setValue("a/MediaSubtype", 18);
    }
    {
        // Built without a type, so that the read-only keys can be named before load reads the
        // file.
        CameraSettingsManager store(defaults);
        store.setReadOnlyKeys({"TryWidth", "MediaSubtype"});
        store.load("ReadOnly");
        EXPECT_EQ(store.settings("a").extraValues,
                  QVariantMap({{"TryWidth", 1280}, {"MediaSubtype", 18}, {"Kept", 3}}));
        store.setSettings(store.settings("a"));  // a change: the file is written
    }
    QSettings written(path, QSettings::IniFormat);
    // The record held 1280 and 18 when it was set, yet the rewrite leaves both keys out, while
    // "Kept" is written with its default.
    EXPECT_FALSE(written.contains("a/TryWidth"));
    EXPECT_FALSE(written.contains("a/MediaSubtype"));
    EXPECT_EQ(written.value("a/Kept").toInt(), 3);
}

TEST(CameraSettingsFile, WrittenValuesReplaceTheProfilesOwn)
{
    CameraSettings defaults = usb2DefaultSettings("QUESSA");
    defaults.extraValues = {{"isFirstOpened", true}, {"Kept", 3}};
    const QString path = fileOf("Written");
    {
        CameraSettingsManager store(defaults);
        // From now on the file gets false for this key, whatever the record holds.
        store.setWrittenValues({{"isFirstOpened", false}});
        store.load("Written");
        CameraSettings changed = store.currentSettings();
        changed.extraValues["Kept"] = 4;
        store.setSettings(changed);
        // The replacement concerns the file alone: the running store still sees true, and only a
        // store that reads the file later gets false.
        EXPECT_TRUE(store.currentSettings().extraValues.value("isFirstOpened").toBool());
    }
    QSettings written(path, QSettings::IniFormat);
    // Read as text, because the INI file holds the word and not a typed value.
    EXPECT_EQ(written.value("Settings-1/isFirstOpened").toString(), "false");
    EXPECT_EQ(written.value("Settings-1/Kept").toInt(), 4);
    CameraSettingsManager reread("Written", defaults);
    EXPECT_FALSE(reread.currentSettings().extraValues.value("isFirstOpened").toBool());
}

TEST(CameraSettingsFile, AcceptedRangesReplaceTheControlsOwn)
{
    const QString path = fileOf("Ranged");
    {
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue("Settings/SettingsList", QStringList({"a"}));
        raw.setValue("a/Contrast", -40);
        raw.setValue("a/ExposureTime", 150000.5);
        raw.setValue("a/Gamma", 2000);
    }
    CapturedLog log;
    CameraSettingsManager plain("Ranged", usb2DefaultSettings("QUESSA"));
    EXPECT_EQ(plain.settings("a").Contrast, 50) << "the USB2 panel's contrast starts at 0";
    CameraSettingsManager ranged(usb2DefaultSettings("QUESSA"));
    // Ranges are set before load, which applies them: -40 now passes for Contrast and 150000.5 for
    // ExposureTime, while Gamma 2000 lies above 1000 and falls back to 100.
    ranged.setAcceptedValues("Contrast", CameraDevice::AcceptedValues::range(-100, 100));
    ranged.setAcceptedValues("ExposureTime", CameraDevice::AcceptedValues::range(0, 200000));
    ranged.setAcceptedValues("Gamma", CameraDevice::AcceptedValues::range(0, 1000));
    ranged.load("Ranged");
    const CameraSettings a = ranged.settings("a");
    EXPECT_EQ(a.Contrast, -40);
    EXPECT_DOUBLE_EQ(a.ExposureTime, 150000.5);
    EXPECT_EQ(a.Gamma, 100) << "outside the accepted range, the default";
    // Both stores refuse Gamma 2000, and each logs it once.
    EXPECT_TRUE(log.lines.filter("Gamma").size() == 2);
}

// Every key of the USB2 record under each hostile text: only what the control or the
// record's stored-only rule accepts loads; the rest takes the default with a log line.
TEST(CameraSettingsFile, HostileValuesUnderEveryKeyLoadOnlyWhatTheRecordAccepts)
{
    const CameraSettings defaults = usb2DefaultSettings("FERROW");
    CameraDevice::testing::writeHostileProfiles(fileOf("Hostile"), defaults);
    CapturedLog log;
    CameraSettingsManager store("Hostile", defaults);
    // Only departures from the defaults are listed. "nan", "inf" and "x" have no entry, so those
    // profiles must equal the default record throughout. DigitalZoom takes any of the finite
    // numbers here, even -1, while 1e20 and 2147483648 are refused under every other key.
    CameraDevice::testing::expectWhatLoads(
        store, {
                   {"1e20", {{"DigitalZoom", 1e20}}},
                   {"2147483648", {{"DigitalZoom", 2147483648.0}}},
                   {"-1",
                    {{"Hue", -1}, {"Sharpness", -1}, {"DataWide", -1}, {"LightFrquency", -1}, {"Brightness", -1},
                     {"DigitalZoom", -1.0}, {"LensDistortBrighten", -1.0}, {"LensDistortParam1", -1.0},
                     {"LensDistortParam2", -1.0}}},
               });
    EXPECT_FALSE(log.lines.isEmpty());
}
