#pragma once

// What the calling thread runs for the library: the streaming thread of a camera (a
// new-model grab thread, a legacy image thread) marks itself for its whole run, and a
// client's frame callback is marked while it is called. A stop on a camera's own streaming
// thread cannot wait for that thread, and a close from inside a frame callback would free
// what the thread is still using.

#include <mutex>

namespace vantri {

// Marks the calling thread as the streaming thread of `camera` while it lives.
class StreamingThreadMark {
public:
    explicit StreamingThreadMark(const void* camera);
    ~StreamingThreadMark();
    StreamingThreadMark(const StreamingThreadMark&) = delete;
    StreamingThreadMark& operator=(const StreamingThreadMark&) = delete;

private:
    const void* previous;
};

bool onStreamingThreadOf(const void* camera);

// Marks the calling thread as inside a client's frame callback while it lives.
class FrameCallbackMark {
public:
    FrameCallbackMark();
    ~FrameCallbackMark();
    FrameCallbackMark(const FrameCallbackMark&) = delete;
    FrameCallbackMark& operator=(const FrameCallbackMark&) = delete;
};

bool insideFrameCallback();

// Holds a camera's stream lock, which serialises starting, stopping and closing its stream,
// except on the camera's own streaming thread: a stop holding the lock may be waiting for
// that thread.
class StreamControl {
public:
    StreamControl(std::recursive_mutex& streamLock, const void* camera);

private:
    std::unique_lock<std::recursive_mutex> lock;
};

}  // namespace vantri
