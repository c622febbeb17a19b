#include "FrameMailbox.h"

namespace Gui {

FrameMailbox::FrameMailbox(QObject* contextObject, std::function<void()> deliverFrame)
    : context(contextObject)
    , deliver(std::move(deliverFrame))
{
}

void FrameMailbox::post(const QImage& newFrame)
{
    QMutexLocker lock(&mutex);
    frame = newFrame;
    if (pending || !context)
        return;
    pending = true;
    // Posted under the lock: detach waits for it, so the context is alive here. Events
    // still queued when the context is destroyed are dropped with it.
    QMetaObject::invokeMethod(context, deliver, Qt::QueuedConnection);
}

QImage FrameMailbox::take()
{
    QMutexLocker lock(&mutex);
    pending = false;
    QImage taken = frame;
    frame = QImage();
    return taken;
}

void FrameMailbox::detach()
{
    QMutexLocker lock(&mutex);
    context = nullptr;
    frame = QImage();
}

}  // namespace Gui
