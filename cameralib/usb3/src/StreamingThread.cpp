/*
 * Keeps per-thread marks of the camera being streamed and of the depth of frame callbacks, set by
 * constructors and undone by destructors.
 */
#include "StreamingThread.h"

namespace vantri {

namespace {

thread_local const void* streamingCamera = nullptr;
thread_local int callbackDepth = 0;

}  // namespace

StreamingThreadMark::StreamingThreadMark(const void* camera) : previous(streamingCamera)
{
    streamingCamera = camera;
}

StreamingThreadMark::~StreamingThreadMark()
{
    // Restoring the earlier camera instead of null lets marks nest.
    streamingCamera = previous;
}

bool onStreamingThreadOf(const void* camera)
{
    return camera && streamingCamera == camera;
}

FrameCallbackMark::FrameCallbackMark()
{
    ++callbackDepth;
}

FrameCallbackMark::~FrameCallbackMark()
{
    --callbackDepth;
}

bool insideFrameCallback()
{
    return callbackDepth > 0;
}

StreamControl::StreamControl(std::recursive_mutex& streamLock, const void* camera)
    : lock(streamLock, std::defer_lock)
{
    // A null camera never matches, so the lock is then taken.
    if (!onStreamingThreadOf(camera))
        lock.lock();
}

}  // namespace vantri
