#pragma once

#include <QObject>

#include <platform/Window.h>

namespace CameraDevice {

// The hidden message window handed to the camera library: a platform message sink whose
// messages are drained on the owner's thread. Nothing posted to it needs an answer, and
// its going away posts nothing (no quit request to the host's event loop).
class MessageWindow : public QObject {
    Q_OBJECT
public:
    explicit MessageWindow(QObject* parent = nullptr);
    ~MessageWindow() override;

    platform::WindowHandle handle() const { return sink.handle(); }
    // The id of the registered window message "UserDefMsg".
    static int userDefMsg();

private:
    void drain();

    platform::MessageSink sink;
};

}  // namespace CameraDevice
