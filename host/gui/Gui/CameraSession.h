#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include <Base/CameraDeviceInterface.h>

#include "GuiExport.h"

class QImage;
class QWidget;

namespace Gui {

class FrameMailbox;
class ImageDocument;

// One open camera: its live document, fed from the device's frame signals. Frames come
// from camera threads and are handed to the GUI thread through queued calls; a frame
// that arrives while the last one still waits to be shown replaces it.
class GUI_EXPORT CameraSession : public QObject {
    Q_OBJECT
public:
    CameraSession(Base::CameraDeviceInterface* device, const QString& name, QObject* parent = nullptr);
    // Closes the camera when it is still open.
    ~CameraSession() override;

    // startCapture(name, videoWidget); false when the device refuses.
    bool open(QWidget* videoWidget);
    void close();
    bool isOpen() const { return opened; }

    Base::CameraDeviceInterface* device() const { return cameraDevice; }
    QString cameraName() const { return name; }
    ImageDocument* document() const { return liveDocument; }
    int framesShown() const { return shownFrames; }
    // "<name>: <fps> fps, <frames> frames" from the device's counters.
    QString statusText() const;

signals:
    void frameShown();
    void zoomFitRequested();

private:
    void showFrame(const QImage& frame);
    void takeQueuedFrames();
    void disconnectDevice();

    QPointer<Base::CameraDeviceInterface> cameraDevice;
    QString name;
    ImageDocument* liveDocument;  // child of the session
    // Shared with the frame connection, which may still run on a camera thread while
    // the session goes.
    std::shared_ptr<FrameMailbox> mailbox;
    QList<QMetaObject::Connection> deviceConnections;
    bool opened = false;
    int shownFrames = 0;
};

}  // namespace Gui
