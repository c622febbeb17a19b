/*
 * Streams one camera into a live document. Frames arrive in two ways: as an image carried by
 * updateFrame, which goes through the mailbox, or in the shared image queue, announced by the
 * updateFrame without arguments. Both ways end in showFrame(), which updates the document and
 * emits frameShown. open() connects the signals before it starts the capture, and close()
 * disconnects them before it stops it.
 */
#include "Gui/CameraSession.h"

#include <Base/CameraDeviceInterface.h>
#include <Base/ImageQueue.h>

#include "FrameMailbox.h"
#include "Gui/ImageDocument.h"

namespace Gui {

CameraSession::CameraSession(Base::CameraDeviceInterface* device, const QString& cameraName, QObject* parent)
    : QObject(parent)
    , cameraDevice(device)
    , name(cameraName)
    , liveDocument(new ImageDocument(cameraName, QStringLiteral("CameraDocument"), this))
    , mailbox(std::make_shared<FrameMailbox>(this, [this] { showFrame(mailbox->take()); }))
{
}

CameraSession::~CameraSession()
{
    // Does nothing when the session is not open. The mailbox is detached last, as its callback
    // uses this object.
    close();
    disconnectDevice();
    mailbox->detach();
}

bool CameraSession::open(QWidget* videoWidget)
{
    if (!cameraDevice || opened)
        return false;
    // Frames are emitted on camera threads; only the mailbox is touched there.
    const std::shared_ptr<FrameMailbox> frames = mailbox;
    // The first connection captures the shared mailbox and not the session, so a frame still being
    // delivered on a camera thread keeps the mailbox alive while the session goes away.
    deviceConnections = {
        connect(cameraDevice, QOverload<const QImage&>::of(&Base::CameraDeviceInterface::updateFrame),
                [frames](const QImage& frame) { frames->post(frame); }),
        connect(cameraDevice, QOverload<>::of(&Base::CameraDeviceInterface::updateFrame), this,
                &CameraSession::takeQueuedFrames, Qt::QueuedConnection),
        connect(cameraDevice, &Base::CameraDeviceInterface::zoomFit, this, &CameraSession::zoomFitRequested,
                Qt::QueuedConnection),
    };
    // Images left by an earlier capture would otherwise appear as this camera's first frames.
    YrBaseImageQueue()->clear();
    if (!cameraDevice->startCapture(name, videoWidget)) {
        disconnectDevice();
        return false;
    }
    opened = true;
    return true;
}

void CameraSession::close()
{
    if (!opened)
        return;
    // Cleared first, so that a further call, such as the destructor's, returns at once.
    opened = false;
    disconnectDevice();
    if (cameraDevice)
        cameraDevice->stopCapture(name);
    mailbox->take();
    YrBaseImageQueue()->clear();
}

void CameraSession::disconnectDevice()
{
    for (const QMetaObject::Connection& connection : deviceConnections)
        disconnect(connection);
    deviceConnections.clear();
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
    // A null image marks the empty queue. With three images and three queued signals, the first
    // call shows the third image; the other two calls find nothing and showFrame() ignores their
    // null image.
    for (QImage image = YrBaseImageQueue()->takeOne(); !image.isNull(); image = YrBaseImageQueue()->takeOne())
        newest = image;
    showFrame(newest);
}

}  // namespace Gui
