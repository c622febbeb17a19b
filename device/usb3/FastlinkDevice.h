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

#include <Base/CameraDeviceInterface.h>
#include <vantri/HalixTypes.h>

namespace CameraDevice {

class CameraSettingWidget;
class MessageWindow;

// The device object's record of one listed camera.
struct CameraItem {
    QString name;          // display name
    QString friendlyName;  // the library's key for opening it
    int cameraId = 0;      // of its last successful CameraInit
    bool open = false;
    // The frame road's state, guarded by the device mutex; the frame is moved out while the
    // camera's image thread fills it, and back.
    QImage frame;  // top-down RGB888, reused while nobody else holds it
    int frameCount = 0;
    QElapsedTimer frameClock;
    QList<qint64> arrivalTimes;  // milliseconds of frameClock, oldest first
};

// The USB3 camera device: lists the USB3 cameras of the models it knows through the
// camera library VANTRI_VORERE, opens one at a time, turns every frame the library
// delivers into the host's image and snaps still images. Its settings panel keeps the
// camera's profiles.
class FastlinkDevice : public Base::CameraDeviceInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Ovik.Base.CameraDeviceInterface/2012.0")
    Q_INTERFACES(Base::CameraDeviceInterface)

public:
    FastlinkDevice();
    ~FastlinkDevice() override;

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

    virtual QSize cameraSize(const QString& name);
    virtual const uchar* cameraFrame(const QString& name);
    virtual bool readFrame(const QString& name, QImage image);
    virtual bool writeFrame(const QString& name, const QImage& image);

    // The camera ID of the last successful CameraInit (0 before): every call of the panel
    // and of snapPhoto addresses it.
    int currentCameraId() const { return cameraId; }

    // The library's frame callback, on its image or grab thread; always answers 1.
    static int frameCallback(int cameraId, unsigned char* frame, HalixFrameInfo* info);

private slots:
    void onUpdateMiscTimer();

private:
    int handleFrame(int cameraId, unsigned char* frame, HalixFrameInfo* info);
    bool takeFrame(QImage& image, int cameraId, unsigned char* frame, HalixFrameInfo* info);
    // The entry of a listed, open camera.
    CameraItem* openItem(const QString& name);
    void closeAll();

    // The one device object; the library's frame callback carries no user argument and
    // reaches it here. Cleared first when the device goes, so that late frames are dropped.
    static std::atomic<FastlinkDevice*> instance;

    QPointer<CameraSettingWidget> panel;
    std::unique_ptr<MessageWindow> messageWindow;
    int cameraId = 0;
    QTimer refreshTimer;

    QMutex mutex;  // guards cameras (the map and each item's frame road but a frame being filled) and currentName
    QMap<QString, CameraItem> cameras;
    QString currentName;
};

}  // namespace CameraDevice
