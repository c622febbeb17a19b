#pragma once

#include <QIODevice>
#include <QString>
#include <memory>

#include "ControlsExport.h"

class QSerialPort;

namespace Controls {

// The settings of a serial line, with the ordinals that settings files store (the order
// of the public qextserialport library: BAUD9600 is 12, DATA_8 is 3, 0 is no parity, one
// stop bit and no flow control).
class CONTROLS_EXPORT QextSerialBase : public QIODevice {
    Q_OBJECT
public:
    enum BaudRateType {
        BAUD50, BAUD75, BAUD110, BAUD134, BAUD150, BAUD200, BAUD300, BAUD600, BAUD1200, BAUD1800, BAUD2400,
        BAUD4800, BAUD9600, BAUD14400, BAUD19200, BAUD38400, BAUD56000, BAUD57600, BAUD76800, BAUD115200,
        BAUD128000, BAUD256000
    };
    enum DataBitsType { DATA_5, DATA_6, DATA_7, DATA_8 };
    enum ParityType { PAR_NONE, PAR_ODD, PAR_EVEN, PAR_MARK, PAR_SPACE };
    enum StopBitsType { STOP_1, STOP_1_5, STOP_2 };
    enum FlowType { FLOW_OFF, FLOW_HARDWARE, FLOW_XONXOFF };
    enum QueryMode { Polling, EventDriven };

    using QIODevice::QIODevice;
};

// A serial port on QSerialPort. The name is "COMn" (the n-th serial port, /dev/ttyS<n-1>)
// or the absolute path of a terminal device (/dev/ttyUSB0, a pseudo-terminal); anything
// that is not a character device that is a terminal does not open. The line settings
// take effect at once on an open port and are applied when it opens. Rates and stop bits
// that only Windows offers (14400, 56000, 76800, 128000 and 256000 baud; 1.5 stop bits)
// are refused with a log line, leaving the setting as it was. In event-driven mode
// readyRead() is emitted when bytes arrive; in polling mode the caller reads when it likes.
class CONTROLS_EXPORT Win_QextSerialPort : public QextSerialBase {
    Q_OBJECT
public:
    explicit Win_QextSerialPort(const QString& name, QueryMode mode = EventDriven, QObject* parent = nullptr);
    ~Win_QextSerialPort() override;

    QString portName() const { return name; }
    // The device path the name stands for; empty for a name that names none.
    static QString devicePath(const QString& name);

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

    void setBaudRate(BaudRateType rate);
    void setDataBits(DataBitsType bits);
    void setParity(ParityType parity);
    void setStopBits(StopBitsType bits);
    void setFlowControl(FlowType flow);
    BaudRateType baudRate() const { return baud; }
    DataBitsType dataBits() const { return data; }
    ParityType parity() const { return parityType; }
    StopBitsType stopBits() const { return stop; }
    FlowType flowControl() const { return flow; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void applyLineSettings();

    const QString name;
    const QueryMode queryMode;
    std::unique_ptr<QSerialPort> port;
    BaudRateType baud = BAUD9600;
    DataBitsType data = DATA_8;
    ParityType parityType = PAR_NONE;
    StopBitsType stop = STOP_1;
    FlowType flow = FLOW_OFF;
};

}  // namespace Controls
