#pragma once

#include <Base/CameraDeviceInterface.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Controls {
class SpinBoxSlider;
class TaskPanel;
}

namespace TestDevice {

// A device plug-in for testing the host: one camera, "TESTPATTERN-0", that renders a
// moving pattern on its own thread and emits each frame with updateFrame.
class TestPatternDevice : public Base::CameraDeviceInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Ovik.Base.CameraDeviceInterface/2012.0")
    Q_INTERFACES(Base::CameraDeviceInterface)
public:
    TestPatternDevice();
    ~TestPatternDevice() override;

    QString deviceType() override;
    QStringList scanDevice() override;
    void cameraSetting(const QString& name, const QWidget* parent) override;
    void cameraResolution(const QString& name, const QWidget* parent) override;
    bool startCapture(const QString& name, QWidget* widget) override;
    bool stopCapture(const QString& name) override;
    bool startRecord(const QString& name, const QString& path, double fps) override;
    bool stopRecord(const QString& name) override;
    bool isOpen(const QString& name) override;
    bool isRecord(const QString& name) override;
    QWidget* cameraSettingsWidget() override;
    bool snapPhoto(const QString& path) override;
    double fps(const QString& name) override;
    long frames(const QString& name) override;
    QString imageType() override;
    QString cameraName() override;

private:
    void run();
    bool isListed(const QString& name) const;

    QPointer<Controls::TaskPanel> panel;
    Controls::SpinBoxSlider* speedControl = nullptr;
    std::atomic<int> speed{4};  // pattern pixels per frame

    std::mutex mutex;  // guards running, latestFrame, frameCount, stamps
    std::condition_variable stopRequested;
    bool running = false;
    QImage latestFrame;
    long frameCount = 0;
    std::deque<qint64> stamps;
    QElapsedTimer clock;
    std::thread frameThread;  // owned and joined by stopCapture
};

}  // namespace TestDevice
