#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "CameraSettingsManager.h"

using CameraDevice::CameraSettings;
using CameraDevice::CameraSettingsManager;
using CameraDevice::usb2DefaultSettings;

namespace {

constexpr int kChildSeconds = 120;

// The profile file of a type, which does not exist afterwards.
QString freshFileOf(const QString& type)
{
    QString path;
    {
        CameraSettingsManager probe;
        probe.load(type);
        path = probe.fileName();
    }
    QFile::remove(path);
    return path;
}

CameraSettings profileNamed(const QString& name)
{
    CameraSettings record = usb2DefaultSettings("QUESSA");
    record.name = name;
    record.RedGain = int(qHash(name) % 1000);
    return record;
}

// Runs `body` in a child process, which ends when it returns (exit status 0 for true).
pid_t runChild(const std::function<bool()>& body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body() ? 0 : 1);
    return child;
}

// Waits at most `seconds` for the child; false (and the child killed) when it did not end.
bool waitForChild(pid_t child, int seconds, int& status)
{
    for (int waited = 0; waited < seconds * 100; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child)
            return true;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

// The lines the other end wrote until it closed the pipe, waiting at most `seconds` for
// each; `first` stops after the first line.
QStringList readLines(int descriptor, int seconds, bool first)
{
    QStringList lines;
    QByteArray pending;
    pollfd readable{descriptor, POLLIN, 0};
    while (poll(&readable, 1, seconds * 1000) > 0) {
        char buffer[4096];
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, int(got));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            lines << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
        if (first && !lines.isEmpty())
            break;
    }
    return lines;
}

// Files beside the profile file that a writer left: temporaries, lock files.
QStringList leftBeside(const QString& path)
{
    const QFileInfo file(path);
    return file.absoluteDir().entryList({file.fileName() + ".*"}, QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

// Two processes add and save profiles in one file at the same time: every profile either
// of them added is in the file.
TEST(ProfileFileSharing, TwoProcessesAddingProfilesLoseNone)
{
    const QString path = freshFileOf("Shared");
    const auto addHundred = [](const QString& prefix) {
        return [prefix] {
            CameraSettingsManager store("Shared");
            for (int i = 0; i < 100; ++i) {
                store.setSettings(profileNamed(QString("%1-%2").arg(prefix).arg(i)));
                if (!store.save())
                    return false;
            }
            return true;
        };
    };
    const pid_t first = runChild(addHundred("first"));
    const pid_t second = runChild(addHundred("second"));
    for (const pid_t child : {first, second}) {
        int status = 0;
        ASSERT_TRUE(waitForChild(child, kChildSeconds, status)) << "a writer did not finish in " << kChildSeconds << " s";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    CameraSettingsManager store("Shared");
    QStringList lost;
    for (const char* prefix : {"first", "second"}) {
        for (int i = 0; i < 100; ++i) {
            const QString name = QString("%1-%2").arg(prefix).arg(i);
            if (store.settings(name) != profileNamed(name))
                lost << name;
        }
    }
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of 200 profiles lost, first " << lost.value(0).toStdString();
    EXPECT_EQ(store.count(), 201) << "the 200 and the first store's Settings-1";
    EXPECT_TRUE(leftBeside(path).isEmpty()) << leftBeside(path).join(' ').toStdString();
}

// Two processes reach one profile file through symbolic links of two types and add profiles
// to it, each reading the file again after every save while the other may be saving: every
// save succeeds, no profile is lost, the links stay links and nothing is left beside them
// or the file.
TEST(ProfileFileSharing, ProcessesSharingAFileThroughLinksLoseNoProfile)
{
    const QStringList types{"LinkedFirst", "LinkedSecond"};
    QStringList links;
    for (const QString& type : types)
        links << freshFileOf(type);
    const QString shared = QDir::cleanPath(QFileInfo(links[0]).absolutePath() + "/../Shared/Lab-Settings.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(shared).absolutePath()));
    QFile empty(shared);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(links[0]).absolutePath()));
    for (const QString& link : links)
        ASSERT_TRUE(QFile::link(shared, link));

    constexpr int kEach = 30;
    const auto addProfiles = [](const QString& type) {
        return [type] {
            CameraSettingsManager store(type);
            for (int i = 0; i < kEach; ++i) {
                store.setSettings(profileNamed(QString("%1-%2").arg(type).arg(i)));
                if (!store.save())
                    return false;
                store.load(type);
            }
            return true;
        };
    };
    QList<pid_t> children;
    for (const QString& type : types)
        children << runChild(addProfiles(type));
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_TRUE(waitForChild(child, kChildSeconds, status)) << "a writer did not finish in " << kChildSeconds << " s";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a save failed: the other's load removed its new file, or it could not lock";
    }
    CameraSettingsManager store(types[0]);
    QStringList lost;
    for (const QString& type : types) {
        for (int i = 0; i < kEach; ++i) {
            const QString name = QString("%1-%2").arg(type).arg(i);
            if (store.settings(name) != profileNamed(name))
                lost << name;
        }
    }
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << 2 * kEach << " profiles lost, first "
                                << lost.value(0).toStdString();
    EXPECT_EQ(store.count(), 2 * kEach + 1) << "the profiles and the first store's Settings-1";
    for (const QString& link : links) {
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString() << " was replaced";
        EXPECT_TRUE(leftBeside(link).isEmpty()) << leftBeside(link).join(' ').toStdString();
    }
    EXPECT_TRUE(leftBeside(shared).isEmpty()) << leftBeside(shared).join(' ').toStdString();
}

// A process that saves a profile again and again is killed at a random point of a save, 50
// times, each time with a profile of its own: every profile keeps at least the last version
// a save reported written, and once the next store has opened the file nothing of the killed
// writes is left beside it.
TEST(ProfileFileSharing, SavesKilledAtRandomPointsLoseNoProfileAndLeaveNothingBehind)
{
    const QString path = freshFileOf("Killed");
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    QMap<QString, int> saved;  // the last version of each profile a save reported written
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const QString name = QString("round-%1").arg(round);
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = runChild([&] {
            close(channel[0]);
            CameraSettingsManager store("Killed");
            CameraSettings profile = profileNamed(name);
            for (int version = 1;; ++version) {
                profile.RedGain = version;
                store.setSettings(profile);
                const QByteArray line = QByteArray::number(version) + '\n';
                if (store.save() && write(channel[1], line.constData(), size_t(line.size())) != line.size())
                    return false;
            }
        });
        close(channel[1]);
        // The time of one save, from the reports of two: the kill falls anywhere in a later one.
        QStringList first;
        std::chrono::steady_clock::time_point reported[3];
        for (auto& at : reported) {
            first << readLines(channel[0], kChildSeconds, true);
            at = std::chrono::steady_clock::now();
        }
        const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(reported[2] - reported[1]);
        usleep(useconds_t(std::uniform_int_distribution<long>(0, std::max<long>(1, saveTime.count()))(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_TRUE(waitForChild(child, kChildSeconds, status));
        const QStringList versions = first + readLines(channel[0], kChildSeconds, false);
        close(channel[0]);
        ASSERT_FALSE(versions.isEmpty()) << "the writer saved nothing before it was killed";
        saved.insert(name, versions.last().toInt());

        CameraSettingsManager nextStart("Killed");
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            ASSERT_TRUE(nextStart.contains(it.key())) << it.key().toStdString() << " was lost";
            EXPECT_GE(nextStart.settings(it.key()).RedGain, it.value()) << it.key().toStdString() << " went back";
        }
        EXPECT_TRUE(leftBeside(path).isEmpty()) << leftBeside(path).join(' ').toStdString();
    }
}
