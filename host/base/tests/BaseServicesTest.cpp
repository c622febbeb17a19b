/*
 * Tests the base services: logging, the kit switch, system directories, path joining, device
 * names, settings and wide-text copying. Most of these are process-wide and keep real files under
 * the state root, so a test can see what an earlier test or run left there. Log tests put a
 * LogCapture in place before they write, and read its copy of the lines afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Base/AppConfig.h"
#include "Base/DeviceType.h"
#include "Base/FileInfo.h"
#include "Base/KitSwitch.h"
#include "Base/Log.h"
#include "Base/PathDirManager.h"
#include "Base/StateRoot.h"
#include "Base/WideText.h"

namespace {

struct LogLine {
    int level;
    QString text;
};

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // There is a single observer slot, so two captures must not overlap. The callback runs on
        // the logging thread, while taken() does not hold the log's lock; hence the separate
        // mutex.
        Base::setLogObserver([this](int level, const QString& text) {
            QMutexLocker lock(&mutex);
            lines.push_back({level, text});
        });
    }
    // Removing the observer waits for a line in progress, so no callback can reach the members
    // once they are destroyed.
    ~LogCapture() { Base::setLogObserver({}); }

    // Returns a copy, which the test can examine while other threads go on logging.
    std::vector<LogLine> taken()
    {
        QMutexLocker lock(&mutex);
        return lines;
    }

private:
    QMutex mutex;  // guards lines
    std::vector<LogLine> lines;
};

QString readLogFile()
{
    QFile file(Base::logFilePath());
    // A file that cannot be opened reads as empty, and the searches in it then fail.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

TEST(Log, EveryFormKeepsItsLevelAndTakesTheTextAsItStands)
{
    LogCapture capture;
    YrBaseLog(9, QStringLiteral("Test 1"));
    // The text holds printf specifiers and a Qt marker: use as a format would spoil the first, and
    // inserting the text too early the second.
    YrBaseLog(8, "Snap image failed! %s %n %1");
    YrBaseLog("Error, exposure run over");

    const std::vector<LogLine> lines = capture.taken();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, 9);
    EXPECT_EQ(lines[0].text, QStringLiteral("Test 1"));
    EXPECT_EQ(lines[1].level, 8);
    EXPECT_EQ(lines[1].text, QStringLiteral("Snap image failed! %s %n %1"));
    EXPECT_EQ(lines[2].level, Base::kLogLevelNone);
    EXPECT_EQ(lines[2].text, QStringLiteral("Error, exposure run over"));

    EXPECT_TRUE(Base::logFilePath().startsWith(Base::stateRoot() + QLatin1Char('/')));
    // The closing newline shows that nothing was added after the text.
    EXPECT_TRUE(readLogFile().contains(QStringLiteral("Snap image failed! %s %n %1\n")));
}

TEST(Log, LinesFromManyThreadsArriveWholeAndComplete)
{
    LogCapture capture;
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 100;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i)
                YrBaseLog(1, QStringLiteral("writer %1 line %2 end").arg(t).arg(i));
        });
    }
    // With all writers joined, no line is still on its way and the count must be exactly 4 x 100 =
    // 400.
    for (std::thread& writer : writers)
        writer.join();

    EXPECT_EQ(capture.taken().size(), static_cast<size_t>(kThreads * kLinesPerThread));
    const QString log = readLogFile();
    for (int t = 0; t < kThreads; ++t) {
        // Each search includes "end" and the newline, so a line broken up by another writer would
        // not be found.
        for (int i = 0; i < kLinesPerThread; ++i)
            ASSERT_TRUE(log.contains(QStringLiteral("writer %1 line %2 end\n").arg(t).arg(i))) << t << " " << i;
    }
}

TEST(KitSwitch, ASettingMadeOnOneThreadIsSeenOnAnother)
{
    // The flag belongs to the whole process, so its value is put back for the tests that follow.
    const bool initial = YrBaseIsUseZel();
    // With both values tried, at least one of them is a real change.
    for (bool value : {false, true}) {
        std::thread setter([value] { YrBaseSetUseZel(value); });
        // The join orders the write before the read below, which the relaxed atomic alone would
        // not do.
        setter.join();
        EXPECT_EQ(YrBaseIsUseZel(), value);
    }
    YrBaseSetUseZel(initial);
}

TEST(SystemDirectories, ProfileBaseLiesUnderTheStateRootAndExists)
{
    const QString dir = YrBasePathDirManager()->getSystemDir(4);
    EXPECT_TRUE(dir.startsWith(Base::stateRoot() + QLatin1Char('/'))) << dir.toStdString();
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // A second call finds the folder already there and must give the same path.
    EXPECT_EQ(YrBasePathDirManager()->getSystemDir(4), dir);
}

TEST(SystemDirectories, UnknownKindFallsBackToTheStateRoot)
{
    // 77 is not in the table of kinds, so the call also logs a line before it falls back.
    EXPECT_EQ(YrBasePathDirManager()->getSystemDir(77), Base::stateRoot());
}

TEST(FileInfo, PathJoinJoinsWithOneSeparator)
{
    struct Case {
        const char* dir;
        const char* relative;
        const char* joined;
    };
    // Covers a doubled separator from either side, an empty directory, which must leave the path
    // relative, and an empty relative part, which must leave no trailing separator.
    const Case cases[] = {
        {"/root/System", "Device/Quesso-Settings.ini", "/root/System/Device/Quesso-Settings.ini"},
        {"/root/System/", "Device/a.ini", "/root/System/Device/a.ini"},
        {"/root/System", "/Device/a.ini", "/root/System/Device/a.ini"},
        {"", "Device/a.ini", "Device/a.ini"},
        {"/root", "", "/root"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base::FileInfo::pathJoin(QString::fromUtf8(c.dir), QString::fromUtf8(c.relative)),
                  QString::fromUtf8(c.joined))
            << c.dir << " + " << c.relative;
    }
}

TEST(DeviceTypeName, KnownWordsGetDisplayNamesOthersStayAsTheyAre)
{
    const QStringList words = {QStringLiteral("QUESSA"), QStringLiteral("FERROW"), QStringLiteral("LUMBRA"),
                               QStringLiteral("OSTIVA"), QStringLiteral("TARVEL"), QStringLiteral("ZATHEN"),
                               QStringLiteral("OMBREL"), QStringLiteral("USB3"),   QStringLiteral("GigE"),
                               QStringLiteral("KELOCAMERA")};
    QStringList names;
    for (const QString& word : words) {
        const QString name = YrBaseDeviceTypeName(word);
        EXPECT_FALSE(name.isEmpty()) << word.toStdString();
        // The names are used as file-name fragments, where a separator would lead into another
        // folder.
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) << name.toStdString();
        // Compares with the names gathered so far, so each pair of words is checked once.
        EXPECT_FALSE(names.contains(name)) << "two words share the name " << name.toStdString();
        names.append(name);
    }
    EXPECT_EQ(YrBaseDeviceTypeName(QStringLiteral("QUESSA")), QStringLiteral("Quesso"));
    EXPECT_EQ(YrBaseDeviceTypeName(QStringLiteral("NOSUCH")), QStringLiteral("NOSUCH"));
    EXPECT_FALSE(YrBaseProductName().isEmpty());
}

TEST(AppConfig, ValuesAreWrittenThroughToTheIniFileUnderTheStateRoot)
{
    Base::AppConfig* config = YrBaseAppConfig();
    // Needs a state root where this key was never set; a stored 42 from an earlier run would come
    // back in place of the default 17.
    EXPECT_EQ(config->value(QStringLiteral("Tallomir/Threshold"), 17).toInt(), 17);
    config->setValue(QStringLiteral("Tallomir/Threshold"), 42);
    EXPECT_EQ(config->value(QStringLiteral("Tallomir/Threshold")).toInt(), 42);

    const QString path = config->appSettings()->fileName();
    EXPECT_TRUE(path.startsWith(Base::stateRoot() + QLatin1Char('/'))) << path.toStdString();
    const Base::AppConfig reread(path);
    EXPECT_EQ(reread.value(QStringLiteral("Tallomir/Threshold")).toInt(), 42);
}

TEST(AppConfig, CorruptFileGivesDefaultsAndStaysUsable)
{
    const QString path = Base::stateRoot() + QStringLiteral("/corrupt.ini");
    QFile file(path);
    // Opening for writing truncates the file, so a "ttyS0" stored by an earlier run is gone.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off inside a section: "[Stagora" has no closing bracket and "Port" no value,
    // so the default must be returned for that key.
    file.write("\x01\x02[[[\n=\n\xff\xfe garbage\n[Stagora\nPort");
    file.close();

    Base::AppConfig config(path);
    EXPECT_EQ(config.value(QStringLiteral("Stagora/Port"), QStringLiteral("none")).toString(),
              QStringLiteral("none"));
    config.setValue(QStringLiteral("Stagora/Port"), QStringLiteral("ttyS0"));
    EXPECT_EQ(config.value(QStringLiteral("Stagora/Port")).toString(), QStringLiteral("ttyS0"));
}

TEST(WideText, StrCpyWCopiesWithinTheBoundAndAlwaysTerminates)
{
    wchar_t buffer[16];
    // "WDM Camera" has 10 characters, 11 with the terminator. A bound of 11 just fits, 12 leaves
    // one place over, 5 keeps four characters and 1 leaves room for the terminator only.
    const struct {
        const wchar_t* text;
        std::size_t bound;
        const wchar_t* expected;
    } cases[] = {
        {L"WDM Camera", 11, L"WDM Camera"},
        {L"WDM Camera", 12, L"WDM Camera"},
        {L"WDM Camera", 5, L"WDM "},
        {L"WDM Camera", 1, L""},
        {L"", 11, L""},
    };
    for (const auto& c : cases) {
        // The filler makes stray writes visible; the largest bound, 12, still indexes inside the
        // 16 places.
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        EXPECT_EQ(Base::YrBaseStrCpyW(buffer, c.text, c.bound), buffer);
        EXPECT_EQ(std::wstring(buffer), std::wstring(c.expected)) << c.bound;
        EXPECT_EQ(buffer[c.bound], L'#') << "wrote past the bound " << c.bound;
    }
    // With a bound of 0 not even the terminator may be written.
    buffer[0] = L'#';
    Base::YrBaseStrCpyW(buffer, L"x", 0);
    EXPECT_EQ(buffer[0], L'#');
}
