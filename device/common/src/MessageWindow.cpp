#include "MessageWindow.h"

#include <QMetaObject>

namespace CameraDevice {

MessageWindow::MessageWindow(QObject* parent)
    : QObject(parent)
{
    // Posted from library threads; an event queued for this object is discarded with it.
    sink.setNotification([this] {
        QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    });
}

MessageWindow::~MessageWindow()
{
    sink.setNotification({});
}

int MessageWindow::userDefMsg()
{
    static const int id = static_cast<int>(platform::registerWindowMessage("UserDefMsg"));
    return id;
}

void MessageWindow::drain()
{
    platform::WindowMessage message;
    while (sink.takeMessage(message)) {
    }
}

}  // namespace CameraDevice
