/*
 * Drives a three-axis stage over a serial line with short text commands and reads its position
 * back. openPort() loads the settings, makes the port if its name has changed, sends line settings
 * and speeds, and starts a timer that requests the position every 500 ms. Replies come in through
 * onReadCom(), which feeds the parser and emits updataPosition(). The command methods send only
 * while the open flag is set. Axes are chosen by bit mask, 1, 2 and 4 for the first, second and
 * third, so 5 means the first and third.
 */
#include "ComCommunication.h"

#include <QSettings>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include <Base/AppConfig.h>
#include <Base/Log.h>
#include <Controls/Win_QextSerialPort.h>

namespace Stagora {

namespace {

constexpr int kPollMs = 500;
constexpr int kAfterGoMs = 100;
const char* const kGroup = "Stagora";

const QByteArray kStop = QByteArrayLiteral("?t\r");
const QByteArray kGo = QByteArrayLiteral("?g\r");
const QByteArray kPositionRequest = QByteArrayLiteral("?r\r");

// In these four tables the index is the axis, 0 to 2, the same number as its bit in the mask.
constexpr char kMoveLetters[3] = {'i', 'm', 'p'};
constexpr char kStartSpeedLetters[3] = {'o', 'd', 'j'};
constexpr char kRunningSpeedLetters[3] = {'s', 'b', 'f'};
constexpr char kAccelerationLetters[3] = {'a', 'c', 'h'};

int axisValue(const AxisValues& values, int axis)
{
    return axis == 0 ? values.axis1 : axis == 1 ? values.axis2 : values.axis3;
}

// "?i+000150\r", "?ir000025\r": the sign as '+' or 'r', then the magnitude.
QByteArray moveCommand(char letter, int value)
{
    // A command with six digits takes 10 characters and the closing null. Even a ten-digit
    // magnitude would fit in 16. For example, 'i' with -150 gives "?ir000150\r", and zero gets a
    // '+'.
    char text[16];
    std::snprintf(text, sizeof text, "?%c%c%06d\r", letter, value < 0 ? 'r' : '+', std::abs(value));
    return QByteArray(text);
}

// This form has no place for a sign; sendPerAxis() refuses negative values before they get here.
// For example, 'o' with 25 gives "?o000025\r".
QByteArray speedCommand(char letter, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "?%c%06d\r", letter, value);
    return QByteArray(text);
}

}  // namespace

// One reading of the stored settings, kept apart from the members so that applySettings() can
// compare new values with those in use.
struct comCommunication::LineSettings {
    QString name;
    int baudRate, dataBits, parity, stopBits, flowControl, unitStep, startSpeed, runningSpeed, acceleration;
};

comCommunication::comCommunication(QObject* parent)
    : QObject(parent)
{
    connect(&pollTimer, &QTimer::timeout, this, &comCommunication::onUpdateDisplayTimer);
}

comCommunication::~comCommunication()
{
    if (open && port) {
        port->close();
        open = false;
        pollTimer.stop();
    }
}

bool comCommunication::readSettings(LineSettings& s) const
{
    Base::AppConfig* config = YrBaseAppConfig();
    // Without a configuration the call fails and leaves the caller's structure as it was.
    QSettings* settings = config ? config->appSettings() : nullptr;
    if (!settings)
        return false;
    // The settings object is shared, so the group has to be ended again below, or later keys would
    // be looked up inside it.
    settings->beginGroup(kGroup);
    s.name = settings->value("ComName", "COM1").toString();
    // This and the next four values are positions in the port's enumerations, which setLine()
    // casts, and not the rates or bit counts themselves.
    s.baudRate = settings->value("BaudRate", 12).toInt();
    s.dataBits = settings->value("DataBits", 3).toInt();
    s.parity = settings->value("Parity", 0).toInt();
    s.stopBits = settings->value("StopBits", 0).toInt();
    s.flowControl = settings->value("Flow", 0).toInt();
    s.unitStep = settings->value("UnitStep", 1).toInt();
    s.startSpeed = settings->value("StartSpeed", 1).toInt();
    s.runningSpeed = settings->value("RunningSpeed", 1).toInt();
    s.acceleration = settings->value("Acceleration", 1).toInt();
    settings->endGroup();
    return true;
}

// Leaves out the start speed, running speed and acceleration, because applySettings() still has to
// compare the old ones with the new.
void comCommunication::takeLineSettings(const LineSettings& s)
{
    baudRate = s.baudRate;
    dataBits = s.dataBits;
    parity = s.parity;
    stopBits = s.stopBits;
    flowControl = s.flowControl;
    unitStep = s.unitStep;
}

void comCommunication::replacePort(const QString& portName)
{
    name = portName;
    // The assignment destroys the previous port, and its signal connection goes with it, so the
    // new port has to be connected again.
    port = std::make_unique<Controls::Win_QextSerialPort>(name, Controls::QextSerialBase::EventDriven);
    connect(port.get(), &QIODevice::readyRead, this, &comCommunication::onReadCom);
    // A fresh parser drops any half reply from the old line, which would otherwise be joined to
    // the first bytes of the new one.
    replies = ReplyParser();
}

bool comCommunication::openPort()
{
    // False is also the answer when the port is already open, so it does not always mean that the
    // line is closed.
    if (open)
        return false;
    LineSettings s;
    if (!readSettings(s))
        return false;
    takeLineSettings(s);
    startSpeed = s.startSpeed;
    runningSpeed = s.runningSpeed;
    acceleration = s.acceleration;
    // A port with the same name is kept through closing and reopening.
    if (s.name != name)
        replacePort(s.name);
    if (!port)
        return false;
    open = port->open(QIODevice::ReadWrite);
    if (open) {
        setLine();
        // Mask 1 addresses the first axis only; the two zeros fill the structure and are not sent.
        setStartSpeed({startSpeed, 0, 0}, 1);
        setRunningSpeed({runningSpeed, 0, 0}, 1);
        setAcceleration({acceleration, 0, 0}, 1);
        pollTimer.start(kPollMs);
    }
    return open;
}

// Keeps the port object, so that openPort() can open it again. Returns false when there was
// nothing to close.
bool comCommunication::closePort()
{
    if (!open || !port)
        return false;
    port->close();
    open = false;
    pollTimer.stop();
    return true;
}

// Also works while the port is closed: the line values and the port name are taken over, and the
// speeds wait until openPort() reads them. True means that the settings could be read.
bool comCommunication::applySettings()
{
    LineSettings s;
    if (!readSettings(s))
        return false;
    takeLineSettings(s);
    if (s.name != name) {
        replacePort(s.name);
        // A new port object starts closed, so it is opened here if the old one was open, and the
        // flag takes the result.
        if (open)
            open = port->open(QIODevice::ReadWrite);
    }
    if (port && open) {
        setLine();
        // Speeds and acceleration are sent only when they differ from the values in use.
        if (s.startSpeed != startSpeed) {
            startSpeed = s.startSpeed;
            setStartSpeed({startSpeed, 0, 0}, 1);
        }
        if (s.runningSpeed != runningSpeed) {
            runningSpeed = s.runningSpeed;
            setRunningSpeed({runningSpeed, 0, 0}, 1);
        }
        if (s.acceleration != acceleration) {
            acceleration = s.acceleration;
            setAcceleration({acceleration, 0, 0}, 1);
        }
    }
    return true;
}

// Ordinals outside the enumerations are left to the port's current settings.
void comCommunication::setLine()
{
    using Line = Controls::QextSerialBase;
    if (baudRate >= Line::BAUD50 && baudRate <= Line::BAUD256000)
        port->setBaudRate(static_cast<Line::BaudRateType>(baudRate));
    if (dataBits >= Line::DATA_5 && dataBits <= Line::DATA_8)
        port->setDataBits(static_cast<Line::DataBitsType>(dataBits));
    if (parity >= Line::PAR_NONE && parity <= Line::PAR_SPACE)
        port->setParity(static_cast<Line::ParityType>(parity));
    if (stopBits >= Line::STOP_1 && stopBits <= Line::STOP_2)
        port->setStopBits(static_cast<Line::StopBitsType>(stopBits));
    if (flowControl >= Line::FLOW_OFF && flowControl <= Line::FLOW_XONXOFF)
        port->setFlowControl(static_cast<Line::FlowType>(flowControl));
}

bool comCommunication::write(const QByteArray& command)
{
    // Succeeds only if the port takes the whole command; a missing port or a partial write gives
    // false.
    return port && port->write(command) == command.size();
}

bool comCommunication::stopMove()
{
    return open && write(kStop);
}

bool comCommunication::resetAxes(int axes)
{
    if (!open)
        return false;
    QByteArray command = QByteArrayLiteral("?z000\r");
    for (int axis = 0; axis < 3; ++axis) {
        // Characters 2 to 4 are one flag per axis, so mask 5 turns "?z000\r" into "?z101\r".
        if (axes & (1 << axis))
            command[2 + axis] = '1';
    }
    write(command);
    return false;
}

bool comCommunication::moveRelative(const AxisValues& values, int axes)
{
    if (!open)
        return false;
    // All chosen axes are checked before the first write, so a value out of range cannot leave
    // some axes with a new distance and others without. The cast to long comes before abs()
    // because the smallest int has no positive counterpart in int.
    for (int axis = 0; axis < 3; ++axis) {
        if ((axes & (1 << axis)) && std::abs(static_cast<long>(axisValue(values, axis))) > kMaxFieldValue)
            return false;
    }
    bool ok = true;
    for (int axis = 0; axis < 3; ++axis) {
        // The write stands before "&& ok", so the remaining axes are still sent after one has
        // failed.
        if (axes & (1 << axis))
            ok = write(moveCommand(kMoveLetters[axis], axisValue(values, axis))) && ok;
    }
    // One go command follows the distances of all chosen axes. The sleep then holds the calling
    // thread for 100 ms, and the event loop in that thread handles no replies or timer ticks
    // meanwhile.
    const bool went = write(kGo);
    QThread::msleep(kAfterGoMs);
    return went && ok;
}

// Shared by the two speeds and the acceleration, which differ only in their letters. Values of
// chosen axes have to lie between 0 and kMaxFieldValue, and they are all checked before anything
// is sent; other axes are ignored.
bool comCommunication::sendPerAxis(const char letters[3], const AxisValues& values, int axes)
{
    if (!open)
        return false;
    for (int axis = 0; axis < 3; ++axis) {
        const int value = axisValue(values, axis);
        if ((axes & (1 << axis)) && (value < 0 || value > kMaxFieldValue))
            return false;
    }
    bool ok = true;
    for (int axis = 0; axis < 3; ++axis) {
        if (axes & (1 << axis))
            ok = write(speedCommand(letters[axis], axisValue(values, axis))) && ok;
    }
    return ok;
}

bool comCommunication::setStartSpeed(const AxisValues& values, int axes)
{
    return sendPerAxis(kStartSpeedLetters, values, axes);
}

bool comCommunication::setRunningSpeed(const AxisValues& values, int axes)
{
    return sendPerAxis(kRunningSpeedLetters, values, axes);
}

bool comCommunication::setAcceleration(const AxisValues& values, int axes)
{
    return sendPerAxis(kAccelerationLetters, values, axes);
}

bool comCommunication::moveClockwise()
{
    // Clockwise is the negative direction of the first axis: a unit step of 150 sends
    // "?ir000150\r" and then "?g\r".
    return moveRelative({-unitStep, 0, 0}, 1);
}

bool comCommunication::moveAnticlockwise()
{
    return moveRelative({unitStep, 0, 0}, 1);
}

void comCommunication::onReadCom()
{
    if (!port)
        return;
    const QByteArray bytes = port->readAll();
    if (bytes.isEmpty())
        return;
    // The parser only counts replies that are too long, so comparing the count before and after
    // shows whether this read held one.
    const int overlongBefore = replies.overlongReplies();
    const std::optional<int> newest = replies.take(bytes);
    if (replies.overlongReplies() != overlongBefore)
        YrBaseLog(Base::kLogLevelNone, "Stage reply ignored: its position is longer than eight characters.");
    // A read may end in the middle of a reply and yield no position. The last one then stays and
    // no signal is sent.
    if (newest) {
        position = *newest;
        emit updataPosition();
    }
}

// Only sends the request; the answer arrives later through onReadCom().
bool comCommunication::requestPosition()
{
    return open && write(kPositionRequest);
}

void comCommunication::onUpdateDisplayTimer()
{
    // A failed request needs no handling here, as the next tick asks again.
    requestPosition();
}

}  // namespace Stagora
