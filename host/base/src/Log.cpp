/*
 * Stamps each line with time and level, then writes it to standard error, the log file and the
 * observer under one mutex. The forms that take C text end in the QString form.
 */
#include "Base/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cstdio>

#include "Base/StateRoot.h"

namespace {

// Made at first use, so that static initialisers can log as well.
QMutex& logMutex()
{
    static QMutex mutex;  // guards the observer and the log file
    return mutex;
}

Base::LogObserver& observer()
{
    static Base::LogObserver current;
    return current;
}

void appendToFile(const QByteArray& line)
{
    const QString path = Base::logFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Opened anew for each line, so the file follows the current state root.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line);
}

}  // namespace

namespace Base {

QString logFilePath()
{
    return stateRoot() + QStringLiteral("/Log/Ovik.log");
}

void setLogObserver(LogObserver newObserver)
{
    // Once this returns, no call of the previous observer is still running, and what it captured
    // may be destroyed.
    QMutexLocker lock(&logMutex());
    observer() = std::move(newObserver);
}

}  // namespace Base

void YrBaseLog(int level, const QString& text)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // The text is inserted last, so that a "%1" inside it is not taken for a marker.
    const QByteArray line = QStringLiteral("%1 [%2] %3\n").arg(stamp).arg(level).arg(text).toUtf8();
    QMutexLocker lock(&logMutex());
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    appendToFile(line);
    if (observer())
        observer()(level, text);
}

void YrBaseLog(int level, const char* text)
{
    YrBaseLog(level, QString::fromUtf8(text ? text : ""));
}

void YrBaseLog(const char* text)
{
    YrBaseLog(Base::kLogLevelNone, text);
}
