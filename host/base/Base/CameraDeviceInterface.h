#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include "BaseExport.h"

class QWidget;

// The interface id by which the host finds a device object in a device plug-in.
#define OVIK_CAMERA_DEVICE_INTERFACE_IID "Ovik.Base.CameraDeviceInterface/2012.0"

namespace Base {

// The camera-device interface that every device plug-in's single object implements.
// The host calls every operation on its GUI thread; the signals may be emitted on any
// thread (the host receives them through queued connections).
class BASE_EXPORT CameraDeviceInterface : public QObject {
    Q_OBJECT
public:
    explicit CameraDeviceInterface(QObject* parent = nullptr);
    ~CameraDeviceInterface() override;

    virtual QString deviceType() = 0;
    virtual QStringList scanDevice() = 0;
    virtual void cameraSetting(const QString& name, const QWidget* parent) = 0;
    virtual void cameraResolution(const QString& name, const QWidget* parent) = 0;
    virtual bool startCapture(const QString& name, QWidget* widget) = 0;
    virtual bool stopCapture(const QString& name) = 0;
    virtual bool startRecord(const QString& name, const QString& path, double fps) = 0;
    virtual bool stopRecord(const QString& name) = 0;
    virtual bool isOpen(const QString& name) = 0;
    virtual bool isRecord(const QString& name) = 0;
    virtual QWidget* cameraSettingsWidget() = 0;
    virtual bool snapPhoto(const QString& path) = 0;
    virtual double fps(const QString& name) = 0;
    virtual long frames(const QString& name) = 0;
    virtual QString imageType() = 0;
    virtual QString cameraName() = 0;

signals:
    // One processed frame (a top-down RGB888 image, or 8-bit indexed grey).
    void updateFrame(const QImage& frame);
    // New images wait in the host image queue (YrBaseImageQueue).
    void updateFrame();
    // Asks the host view to fit the image, after a new region of interest.
    void zoomFit();
};

}  // namespace Base

Q_DECLARE_INTERFACE(Base::CameraDeviceInterface, "Ovik.Base.CameraDeviceInterface/2012.0")
