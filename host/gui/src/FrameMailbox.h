#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <functional>

namespace Gui {

// Hands the newest frame from camera threads to the GUI thread. A frame that arrives
// while the previous one still waits replaces it, so a busy GUI thread never builds a
// backlog of frames. Delivery is a queued call on the context object, which is posted
// only while the context is attached.
class FrameMailbox {
public:
    FrameMailbox(QObject* context, std::function<void()> deliver);

    // Any thread.
    void post(const QImage& frame);
    // The context's thread: takes the waiting frame (null when none waits).
    QImage take();
    // Before the context is destroyed: no further delivery is posted.
    void detach();

private:
    QMutex mutex;  // guards context, frame, pending
    QObject* context;
    std::function<void()> deliver;
    QImage frame;
    bool pending = false;
};

}  // namespace Gui
