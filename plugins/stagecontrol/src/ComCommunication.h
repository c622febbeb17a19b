#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "ReplyParser.h"

namespace Controls {
class Win_QextSerialPort;
}

namespace Stagora {

// Values for the three axes; the axis flags select them: 1 axis 1, 2 axis 2, 4 axis 3.
struct AxisValues {
    int axis1 = 0;
    int axis2 = 0;
    int axis3 = 0;
};

// Largest magnitude of the controller's six-digit fields.
inline constexpr int kMaxFieldValue = 999999;

// The serial link to the stage controller: the port and line settings from the host's
// settings group "Stagora", the controller's ASCII commands, a position request every
// 500 ms while open, and the position replies. GUI thread only.
class comCommunication : public QObject {
    Q_OBJECT
public:
    explicit comCommunication(QObject* parent = nullptr);
    ~comCommunication() override;

    bool openPort();
    bool closePort();
    bool applySettings();
    bool isPortOpen() const { return open; }
    int currentPosition() const { return position; }
    bool stopMove();
    bool resetAxes(int axes);
    // Values outside -999999..999999 are refused: nothing is written and the result is false.
    bool moveRelative(const AxisValues& values, int axes);
    // Values outside 0..999999 are refused likewise.
    bool setStartSpeed(const AxisValues& values, int axes);
    bool setRunningSpeed(const AxisValues& values, int axes);
    bool setAcceleration(const AxisValues& values, int axes);
    bool moveClockwise();
    bool moveAnticlockwise();
    // Asks the controller for the position now, in addition to the regular poll.
    bool requestPosition();

    QString portName() const { return name; }

signals:
    void updataPosition();

public slots:
    void onReadCom();
    void onUpdateDisplayTimer();

private:
    struct LineSettings;
    bool readSettings(LineSettings& settings) const;
    void takeLineSettings(const LineSettings& settings);
    void replacePort(const QString& portName);
    void setLine();
    bool write(const QByteArray& command);
    bool sendPerAxis(const char letters[3], const AxisValues& values, int axes);

    QString name;
    int baudRate = 0;
    int dataBits = 0;
    int parity = 0;
    int stopBits = 0;
    int flowControl = 0;
    int startSpeed = 0;
    int runningSpeed = 0;
    int acceleration = 0;
    int unitStep = 0;
    int position = 0;
    std::unique_ptr<Controls::Win_QextSerialPort> port;
    bool open = false;
    ReplyParser replies;
    QTimer pollTimer;
};

}  // namespace Stagora
