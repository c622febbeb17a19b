#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <Base/CameraDeviceInterface.h>

#include "GuiExport.h"

class QImage;
class QWidget;

namespace Gui {

class ImageDocument;

// One open camera: its live document, fed from the device's frame signals. Frames come
// from camera threads through queued connections and are shown on the GUI thread.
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

    QPointer<Base::CameraDeviceInterface> cameraDevice;
    QString name;
    ImageDocument* liveDocument;  // child of the session
    bool opened = false;
    int shownFrames = 0;
};

}  // namespace Gui
