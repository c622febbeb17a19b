/*
 * Gives tests a camera with one known picture and no hardware. startCapture() emits the stored
 * image, while the other methods return fixed answers or do nothing. No call changes any state and
 * camera names are ignored, so a second start sends the image again.
 */
#pragma once

#include <Base/CameraDeviceInterface.h>

#include <QImage>

// A camera "STILL-0" whose live frame is one fixed image, delivered once when it starts, like
// a camera thread's frame.
class StillCamera : public Base::CameraDeviceInterface {
public:
    explicit StillCamera(const QImage& frame) : frame(frame) {}
    QString deviceType() override { return QStringLiteral("STILL"); }
    QStringList scanDevice() override { return {QStringLiteral("STILL-0")}; }
    void cameraSetting(const QString&, const QWidget*) override {}
    void cameraResolution(const QString&, const QWidget*) override {}
    bool startCapture(const QString&, QWidget*) override
    {
        // Emitted before startCapture() returns, so a directly connected receiver has the frame by
        // then. A receiver that connects later misses it.
        emit updateFrame(frame);
        return true;
    }
    bool stopCapture(const QString&) override { return true; }
    bool startRecord(const QString&, const QString&, double) override { return false; }
    bool stopRecord(const QString&) override { return false; }
    bool isOpen(const QString&) override { return true; }
    bool isRecord(const QString&) override { return false; }
    QWidget* cameraSettingsWidget() override { return nullptr; }
    bool snapPhoto(const QString&) override { return false; }
    double fps(const QString&) override { return 1; }
    long frames(const QString&) override { return 1; }
    QString imageType() override { return QStringLiteral("png"); }
    QString cameraName() override { return QStringLiteral("STILL-0"); }

private:
    QImage frame;
};
