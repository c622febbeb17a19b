#pragma once

#include <Base/CameraDeviceInterface.h>

#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <vector>

namespace HostTest {

struct LogLine {
    int level;
    QString text;
};

// Collects the host log lines written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<LogLine> taken();
    bool containsLine(const QString& part);

private:
    QMutex mutex;  // guards lines
    std::vector<LogLine> lines;
};

// An in-process device whose frames the test sends from threads of its own.
class FakeDevice : public Base::CameraDeviceInterface {
public:
    QString deviceType() override { return QStringLiteral("FAKE"); }
    QStringList scanDevice() override { return {listedName}; }
    void cameraSetting(const QString&, const QWidget*) override {}
    void cameraResolution(const QString&, const QWidget*) override {}
    bool startCapture(const QString& name, QWidget* widget) override;
    bool stopCapture(const QString& name) override;
    bool startRecord(const QString&, const QString&, double) override { return false; }
    bool stopRecord(const QString&) override { return false; }
    bool isOpen(const QString& name) override { return open && name == listedName; }
    bool isRecord(const QString&) override { return true; }
    QWidget* cameraSettingsWidget() override { return nullptr; }
    bool snapPhoto(const QString& path) override;
    double fps(const QString&) override { return open ? 12.5 : 0.0; }
    long frames(const QString&) override { return open ? 7 : 0; }
    QString imageType() override { return type; }
    QString cameraName() override { return listedName; }

    // Emits updateFrame(image) for each image on a new thread, and waits for it.
    void emitFramesFromThread(const QList<QImage>& images);
    // Pushes the images into the host image queue and emits updateFrame() on a new thread.
    void queueFramesFromThread(const QList<QImage>& images);

    QString listedName = QStringLiteral("FAKE-0");  // its one camera
    bool open = false;
    bool refuseOpen = false;
    QWidget* openWidget = nullptr;
    QString type = QStringLiteral("png");
    QImage snapImage;
    QStringList snapPaths;
    QList<Qt::CursorShape> snapCursors;  // the application's override cursor during each snap
};

// A small image whose pixels all have one colour.
QImage filledImage(int width, int height, QColor colour);

}  // namespace HostTest
