/*
 * Gives a window handle a message queue that other threads post to and the sink's owner reads.
 * Posting finds the sink's shared state by handle, so a poster that already holds the state can
 * finish while the sink is destroyed. Queue and callback have separate mutexes, and the callback
 * runs once the message is queued.
 */
#include <platform/Window.h>

#include <chrono>

#include "WindowRegistry.h"

namespace platform {

MessageSink::MessageSink() : state(std::make_shared<MessageSinkState>()), windowHandle(registerWindow(state)) {}

MessageSink::~MessageSink()
{
    unregisterWindow(windowHandle);
    {
        std::lock_guard<std::mutex> lock(state->queueMutex);
        // Turns away posters that found the state before the sink went away.
        state->closed = true;
        state->queue.clear();
    }
    // Waits for a running callback, which postMessage calls under this mutex. A callback must
    // therefore not destroy the sink or call setNotification.
    std::lock_guard<std::mutex> lock(state->notifyMutex);
    state->notify = nullptr;
}

bool MessageSink::takeMessage(WindowMessage& message)
{
    std::lock_guard<std::mutex> lock(state->queueMutex);
    if (state->queue.empty())
        return false;
    message = state->queue.front();
    state->queue.pop_front();
    return true;
}

bool MessageSink::waitMessage(WindowMessage& message, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(state->queueMutex);
    if (!state->queued.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return !state->queue.empty(); }))
        return false;
    message = state->queue.front();
    state->queue.pop_front();
    return true;
}

void MessageSink::setNotification(std::function<void()> notify)
{
    std::lock_guard<std::mutex> lock(state->notifyMutex);
    state->notify = std::move(notify);
}

bool postMessage(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam)
{
    std::shared_ptr<MessageSinkState> state = findWindow(window);
    if (!state)
        return false;
    {
        std::lock_guard<std::mutex> lock(state->queueMutex);
        if (state->closed)
            return false;
        state->queue.push_back(WindowMessage{id, wParam, lParam});
    }
    state->queued.notify_one();
    // The queue lock is free by now, so the callback may take messages.
    std::lock_guard<std::mutex> lock(state->notifyMutex);
    if (state->notify)
        state->notify();
    return true;
}

bool isWindow(WindowHandle window)
{
    return findWindow(window) != nullptr;
}

}  // namespace platform
