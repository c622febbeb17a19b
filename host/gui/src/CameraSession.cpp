#include "Gui/CameraSession.h"

#include <Base/CameraDeviceInterface.h>
#include <Base/ImageQueue.h>

#include "Gui/ImageDocument.h"

namespace Gui {

CameraSession::CameraSession(Base::CameraDeviceInterface* device, const QString& cameraName, QObject* parent)
    : QObject(parent)
    , cameraDevice(device)
    , name(cameraName)
    , liveDocument(new ImageDocument(cameraName, QStringLiteral("CameraDocument"), this))
{
}

CameraSession::~CameraSession()
{
    close();
}

bool CameraSession::open(QWidget* videoWidget)
{
    if (!cameraDevice || opened)
        return false;
    // Frames are emitted on camera threads: queued connections hand them to this thread.
    connect(cameraDevice, QOverload<const QImage&>::of(&Base::CameraDeviceInterface::updateFrame), this,
            &CameraSession::showFrame, Qt::QueuedConnection);
    connect(cameraDevice, QOverload<>::of(&Base::CameraDeviceInterface::updateFrame), this,
            &CameraSession::takeQueuedFrames, Qt::QueuedConnection);
    connect(cameraDevice, &Base::CameraDeviceInterface::zoomFit, this, &CameraSession::zoomFitRequested,
            Qt::QueuedConnection);
    YrBaseImageQueue()->clear();
    if (!cameraDevice->startCapture(name, videoWidget)) {
        disconnect(cameraDevice, nullptr, this, nullptr);
        return false;
    }
    opened = true;
    return true;
}

void CameraSession::close()
{
    if (!opened)
        return;
    opened = false;
    if (cameraDevice) {
        disconnect(cameraDevice, nullptr, this, nullptr);
        cameraDevice->stopCapture(name);
    }
    YrBaseImageQueue()->clear();
}

QString CameraSession::statusText() const
{
    if (!cameraDevice || !opened)
        return QString();
    return tr("%1: %2 fps, %3 frames")
        .arg(name)
        .arg(cameraDevice->fps(name), 0, 'f', 1)
        .arg(static_cast<qlonglong>(cameraDevice->frames(name)));
}

void CameraSession::showFrame(const QImage& frame)
{
    if (frame.isNull())
        return;
    liveDocument->setImageData(frame);
    ++shownFrames;
    emit frameShown();
}

void CameraSession::takeQueuedFrames()
{
    // Only the newest waiting image is shown; the older ones are dropped.
    QImage newest;
    for (QImage image = YrBaseImageQueue()->takeOne(); !image.isNull(); image = YrBaseImageQueue()->takeOne())
        newest = image;
    showFrame(newest);
}

}  // namespace Gui
