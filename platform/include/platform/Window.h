#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <platform/Export.h>

namespace platform {

// Stand-in for a window handle (HWND): an opaque value that libraries store and pass
// around. Handles are never reused, so a stale one stays harmless.
using WindowHandle = struct WindowHandleTag*;

// Registered window messages: the same name gives the same id for the life of the
// process; ids count up from 0xC000.
PLATFORM_EXPORT uint32_t registerWindowMessage(const std::string& name);

struct WindowMessage {
    uint32_t id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

struct MessageSinkState;

// A hidden message window: libraries post to its handle from any thread; its owner drains
// the messages in the order they were posted, on its own thread, either by waiting
// (waitMessage) or when notified (a Qt owner queues a drain on its event loop).
class PLATFORM_EXPORT MessageSink {
public:
    MessageSink();
    // After destruction posts to the handle return false and no notification runs.
    ~MessageSink();
    MessageSink(const MessageSink&) = delete;
    MessageSink& operator=(const MessageSink&) = delete;

    WindowHandle handle() const { return windowHandle; }

    // Takes the oldest message without waiting; false when there is none.
    bool takeMessage(WindowMessage& message);
    // Waits up to timeoutMs for a message; false on time-out.
    bool waitMessage(WindowMessage& message, uint32_t timeoutMs);

    // Called on the posting thread after each post. It must not block or destroy the sink;
    // typically it queues a drain on the owner's thread. An empty function removes it.
    void setNotification(std::function<void()> notify);

private:
    std::shared_ptr<MessageSinkState> state;
    WindowHandle windowHandle;
};

// PostMessage: queues the message to the window's owner and returns at once. False for a
// null handle or a window that no longer exists.
PLATFORM_EXPORT bool postMessage(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam);
// Whether the handle names a window that still exists (IsWindow).
PLATFORM_EXPORT bool isWindow(WindowHandle window);

}  // namespace platform
