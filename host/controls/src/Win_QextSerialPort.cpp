/*
 * Presents a QSerialPort as a QIODevice whose settings are kept as enum ordinals. The setters
 * store a setting and pass it on if a port exists; open creates the port and replays the stored
 * settings through the same setters. The port pointer is null while closed, and reads, writes and
 * setters test it. Incoming bytes stay in the QSerialPort until the caller reads them.
 */
#include "Controls/Win_QextSerialPort.h"

#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <QtGlobal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Controls {

namespace {

// Rates by BaudRateType ordinal; 0 for those only Windows has.
constexpr qint32 kBaudRates[] = {50,    75,    110,   134,   150,   200,    300,   600,   1200,   1800, 2400,
                                 4800,  9600,  0,     19200, 38400, 0,      57600, 0,     115200, 0,    0};

void logRefusal(const QString& port, const char* what)
{
    qWarning("Serial port %s: %s is not available here; the setting stays as it was", qUtf8Printable(port), what);
}

// A character device that is a terminal, opened without becoming the controlling one.
bool isTerminalDevice(const QString& path)
{
    struct stat info {};
    // The file type is checked before opening, since opening something else, such as a named pipe,
    // can have side effects.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    // O_NOCTTY keeps the terminal from becoming the controlling one, and O_NONBLOCK keeps open
    // from waiting for a carrier signal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

}  // namespace

Win_QextSerialPort::Win_QextSerialPort(const QString& portName, QueryMode mode, QObject* parent)
    : QextSerialBase(parent)
    , name(portName)
    , queryMode(mode)
{
}

Win_QextSerialPort::~Win_QextSerialPort()
{
    // The QIODevice destructor can't reach this override any more, so the port is closed here.
    close();
}

QString Win_QextSerialPort::devicePath(const QString& portName)
{
    // Accepts COM1 to COM999 in either case, without leading zeros. The number counts from 1 and
    // the device from 0, so com3 becomes /dev/ttyS2.
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch com = comName.match(portName);
    if (com.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(com.captured(1).toInt() - 1);
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    return QString();
}

bool Win_QextSerialPort::open(OpenMode mode)
{
    if (isOpen())
        return false;
    const QString path = devicePath(name);
    if (path.isEmpty() || !isTerminalDevice(path)) {
        setErrorString(QStringLiteral("%1 is no serial port").arg(name));
        return false;
    }
    port = std::make_unique<QSerialPort>(path);
    if (!port->open(mode)) {
        setErrorString(port->errorString());
        // Dropping the port restores the closed state, so the setters go back to only storing
        // values.
        port.reset();
        return false;
    }
    // Needs the port to be open already, and runs before the caller can read or write, so no byte
    // travels with other settings.
    applyLineSettings();
    if (queryMode == EventDriven)
        connect(port.get(), &QSerialPort::readyRead, this, &QIODevice::readyRead);
    // Unbuffered stops QIODevice from keeping a second read buffer on top of the one in
    // QSerialPort.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

void Win_QextSerialPort::close()
{
    if (port) {
        port->close();
        port.reset();
    }
    // The base class is opened last, so it may still be closed when only the port was set up.
    if (isOpen())
        QIODevice::close();
}

qint64 Win_QextSerialPort::bytesAvailable() const
{
    return (port ? port->bytesAvailable() : 0) + QIODevice::bytesAvailable();
}

qint64 Win_QextSerialPort::readData(char* bytes, qint64 maxSize)
{
    return port ? port->read(bytes, maxSize) : -1;
}

qint64 Win_QextSerialPort::writeData(const char* bytes, qint64 size)
{
    if (!port)
        return -1;
    const qint64 written = port->write(bytes, size);
    // The controller protocol writes one short command at a time: hand it to the line now.
    if (written > 0)
        port->flush();
    return written;
}

void Win_QextSerialPort::setBaudRate(BaudRateType rate)
{
    // The range test must come first because it guards the table index. BAUD9600 is ordinal 12 and
    // finds 9600; BAUD14400 is ordinal 13, finds 0 and is refused.
    if (rate < BAUD50 || rate > BAUD256000 || kBaudRates[rate] == 0) {
        logRefusal(name, "this baud rate");
        return;
    }
    baud = rate;
    if (port)
        port->setBaudRate(kBaudRates[baud]);
}

void Win_QextSerialPort::setDataBits(DataBitsType bits)
{
    data = bits;
    // Works because both enums rise in steps of one: DATA_8 is 3, and Data5 plus 3 is Data8.
    if (port)
        port->setDataBits(static_cast<QSerialPort::DataBits>(QSerialPort::Data5 + data));
}

void Win_QextSerialPort::setParity(ParityType newParity)
{
    parityType = newParity;
    // Indexed by the ParityType ordinal, so the order must match that enum.
    static constexpr QSerialPort::Parity kParities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                        QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                        QSerialPort::SpaceParity};
    if (port)
        port->setParity(kParities[parityType]);
}

void Win_QextSerialPort::setStopBits(StopBitsType bits)
{
    // Refused before anything is stored, so applyLineSettings never meets this value.
    if (bits == STOP_1_5) {
        logRefusal(name, "1.5 stop bits");
        return;
    }
    stop = bits;
    if (port)
        port->setStopBits(stop == STOP_2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
}

void Win_QextSerialPort::setFlowControl(FlowType newFlow)
{
    flow = newFlow;
    // The order must match FlowType, whose ordinal is the index.
    static constexpr QSerialPort::FlowControl kFlows[] = {QSerialPort::NoFlowControl, QSerialPort::HardwareControl,
                                                          QSerialPort::SoftwareControl};
    if (port)
        port->setFlowControl(kFlows[flow]);
}

void Win_QextSerialPort::applyLineSettings()
{
    // Each setter stores the same value again and, with the port now present, also passes it on.
    setBaudRate(baud);
    setDataBits(data);
    setParity(parityType);
    setStopBits(stop);
    setFlowControl(flow);
}

}  // namespace Controls
