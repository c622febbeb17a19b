#pragma once

#include <QObject>

#include <platform/Window.h>

namespace CameraDevice {

// The hidden message window handed to the camera library: a platform message sink whose
// messages are drained on the owner's thread. The registered message "UserDefMsg" is
// answered and everything else ignored; its going away posts nothing.
class MessageWindow : public QObject {
    Q_OBJECT
public:
    explicit MessageWindow(QObject* parent = nullptr);
    ~MessageWindow() override;

    platform::WindowHandle handle() const { return sink.handle(); }
    // The id of the registered window message "UserDefMsg".
    static int userDefMsg();
    int messagesReceived() const { return received; }

private:
    void drain();

    platform::MessageSink sink;
    int received = 0;
};

}  // namespace CameraDevice
