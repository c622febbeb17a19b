/*
 * Checks the serial port class without serial hardware. Names are mapped to device paths by a
 * static function, opening is tried on things that are no terminal and then on a pseudo-terminal,
 * and settings are checked on a port that is never opened.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <pty.h>
#include <unistd.h>

#include "Controls/Win_QextSerialPort.h"

using Controls::QextSerialBase;
using Controls::Win_QextSerialPort;

TEST(SerialPort, NamesMapToDevicePaths)
{
    // COMn becomes ttyS(n-1), in either case: COM10 gives /dev/ttyS9. An absolute path passes
    // unchanged, and COM0, a missing number or any other name here gives an empty path.
    const struct {
        const char* name;
        const char* path;
    } rows[] = {{"COM1", "/dev/ttyS0"}, {"com3", "/dev/ttyS2"}, {"COM10", "/dev/ttyS9"}, {"/dev/pts/7", "/dev/pts/7"},
                {"COM0", ""},           {"COM", ""},           {"ttyS0", ""},          {"../COM1", ""}};
    for (const auto& row : rows)
        EXPECT_EQ(Win_QextSerialPort::devicePath(QString::fromLatin1(row.name)), QString::fromLatin1(row.path)) << row.name;
}

TEST(SerialPort, OnlyTerminalsOpen)
{
    QTemporaryDir folder;
    const QString plainFile = folder.filePath(QStringLiteral("plain"));
    QFile(plainFile).open(QIODevice::WriteOnly);
    // The plain file and /dev/null both exist, so being able to open a path is not enough: it has
    // to be a terminal.
    for (const QString& name : {plainFile, QStringLiteral("/dev/null"), QStringLiteral("relative"), QStringLiteral("/nonexistent")}) {
        Win_QextSerialPort port(name);
        EXPECT_FALSE(port.open(QIODevice::ReadWrite)) << name.toStdString();
        EXPECT_FALSE(port.isOpen());
    }
    int master = -1;
    int slave = -1;
    char path[128] = {};
    // openpty writes the slave's path into the buffer. The port opens that path, and what it
    // writes comes out at the master end.
    ASSERT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
    Win_QextSerialPort port(QString::fromLatin1(path));
    EXPECT_TRUE(port.open(QIODevice::ReadWrite));
    EXPECT_EQ(port.write("?r\r", 3), 3);
    char echoed[8] = {};
    // The buffer is zeroed and longer than the three bytes read, so it stays terminated for the
    // string comparison.
    EXPECT_EQ(::read(master, echoed, sizeof echoed), 3);
    EXPECT_STREQ(echoed, "?r\r");
    port.close();
    ::close(master);
    ::close(slave);
}

TEST(SerialPort, SettingsOnlyWindowsHasAreRefused)
{
    Win_QextSerialPort port(QStringLiteral("COM1"));
    EXPECT_EQ(port.baudRate(), QextSerialBase::BAUD9600);
    port.setBaudRate(QextSerialBase::BAUD115200);
    EXPECT_EQ(port.baudRate(), QextSerialBase::BAUD115200);
    // The rate stands at 115200 here, so a refused rate shows as that value staying put.
    for (const auto windowsOnly : {QextSerialBase::BAUD14400, QextSerialBase::BAUD56000, QextSerialBase::BAUD76800,
                                   QextSerialBase::BAUD128000, QextSerialBase::BAUD256000}) {
        port.setBaudRate(windowsOnly);
        EXPECT_EQ(port.baudRate(), QextSerialBase::BAUD115200);
    }
    port.setStopBits(QextSerialBase::STOP_1_5);
    EXPECT_EQ(port.stopBits(), QextSerialBase::STOP_1);
    // Pins the numeric values, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(QextSerialBase::BAUD9600), 12);
    EXPECT_EQ(static_cast<int>(QextSerialBase::DATA_8), 3);
}
