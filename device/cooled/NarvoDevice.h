#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

#include <Base/CameraDeviceInterface.h>
#include <platform/Event.h>
#include <qCam/qCam.h>

namespace CameraDevice {

class NarvoDeviceWidget;
class NarvoProcThread;
struct CameraSettings;

// The cooled-camera device: lists the cameras that qCam finds, opens them with a
// processing thread each that polls finished frames into the host's image queue, snaps
// 8-bit and 16-bit stills, and refreshes its panel every 500 ms. One object per plug-in
// library; the settings panel it creates owns the profile store.
class NarvoDevice : public Base::CameraDeviceInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Ovik.Base.CameraDeviceInterface/2012.0")
    Q_INTERFACES(Base::CameraDeviceInterface)

public:
    // One listed camera.
    struct CameraData {
        QString name;
        int index = 0;
        qCamHandle handle = nullptr;
        int type = 0;
        std::atomic<bool> opened{false};
        // Set while frames may be taken; a snapshot resets it to hold the processing thread.
        platform::Event notSnapping{platform::Event::Reset::Manual, true};
        // Signalled by the processing thread when it waits at the gate or has ended.
        platform::Event passDone{platform::Event::Reset::Manual, true};
        std::unique_ptr<NarvoProcThread> thread;
        int frameBufferSize = 0;
        std::atomic<int> width{0};
        std::atomic<int> height{0};
        std::atomic<int> bitsPerPixel{0};
        std::vector<unsigned char> displayBuffer;
        std::vector<unsigned char> frameBuffer;
        QImage image;
        std::atomic<bool> whiteBalancePending{false};
        std::atomic<bool> whiteBalanceSettled{false};
        QTimer timer;
        mutable QMutex statsMutex;  // guards frameCount, clock, stamps
        int frameCount = 0;
        QElapsedTimer clock;
        QList<qint64> stamps;  // elapsed milliseconds of the last frames, oldest first, at most 15
    };

    NarvoDevice();
    ~NarvoDevice() override;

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
    bool snapPhoto(const QString& fileName) override;
    double fps(const QString& name) override;
    long frames(const QString& name) override;
    QString imageType() override;
    QString cameraName() override;
    virtual bool readFrame(const QString& name, QImage&& image);
    virtual bool writeFrame(const QString& name, const QImage& image);
    Q_INVOKABLE virtual QSize cameraSize(const QString& name);
    virtual const unsigned char* cameraFrame(const QString& name);

    CameraData* currentCameraData() const;
    qCamHandle currentCameraDevice() const;
    int currentCameraType() const;
    void resetFPS(const QString& name);
    // The panel's current profile (the default record while there is no panel).
    CameraSettings currentSettings() const;

    // The current camera's library handle, for tools that talk to the library beside the
    // plug-in; null when there is no current camera.
    Q_INVOKABLE void* currentCameraHandle() const { return currentCameraDevice(); }

    // The processing thread's hand-over: one image waits in the host queue.
    void frameQueued() { emit updateFrame(); }

private slots:
    void onUpdateTimer();

private:
    CameraData* find(const QString& name) const;
    void forgetCameras();
    // Takes one frame at the capture size and `bitsWanted` depth and writes it; why it was
    // not written, empty when it was.
    QString snapOneFrame(CameraData& camera, const CameraSettings& profile, int bitsWanted, const QString& fileName);

    QPointer<NarvoDeviceWidget> panel;
    QMap<QString, CameraData*> cameras;  // by display name
    QString currentCamera;
};

}  // namespace CameraDevice
