#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <platform/Preview.h>
#include <platform/Window.h>

namespace platform {

// Everything a window holds; shared between its owner and threads that post or draw
// while looking it up.
struct MessageSinkState {
    std::mutex queueMutex;  // guards queue, closed
    std::condition_variable queued;
    std::deque<WindowMessage> queue;
    bool closed = false;

    // Held while the notification runs, so the owner's destructor waits for a running one
    // and none starts afterwards.
    std::mutex notifyMutex;  // guards notify
    std::function<void()> notify;

    std::mutex previewMutex;  // guards previewImage, rects
    std::optional<PreviewImage> previewImage;
    std::vector<PreviewRect> rects;
};

WindowHandle registerWindow(std::shared_ptr<MessageSinkState> state);
void unregisterWindow(WindowHandle window);
std::shared_ptr<MessageSinkState> findWindow(WindowHandle window);

}  // namespace platform
