/*
 * Keeps two replaceable callbacks, each behind a mutex. A device's sample callback runs with its
 * mutex held, so replacing it waits for a call in progress. The handler for settings pages is
 * shared by the whole process and runs with no lock held.
 */
#include <platform/capture/CaptureDevice.h>

#include <utility>

#include <platform/Log.h>

namespace platform::capture {

namespace {

std::mutex handlerMutex;  // guards frameHandler
PropertyFrameHandler frameHandler;

int logPropertyFrame(const PropertyFrame& frame)
{
    std::string text = "Capture: settings pages of " + frame.caption + ":";
    for (const std::string& page : frame.pages)
        text += " " + page;
    writeLog(text);
    return 0;
}

}  // namespace

CaptureDevice::CaptureDevice(std::string friendlyName)
    : name(std::move(friendlyName))
{
}

CaptureDevice::~CaptureDevice() = default;

void CaptureDevice::setSampleCallback(SampleCallback newCallback)
{
    std::lock_guard<std::mutex> lock(callbackMutex);
    callback = std::move(newCallback);
}

void CaptureDevice::deliver(double time, const Sample& sample)
{
    // A callback must not call setSampleCallback on its own device: this mutex is not recursive.
    std::lock_guard<std::mutex> lock(callbackMutex);
    if (callback)
        callback(time, sample);
}

int showPropertyFrame(const PropertyFrame& frame)
{
    PropertyFrameHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        // Copied, so a handler may itself call setPropertyFrameHandler without deadlock.
        handler = frameHandler;
    }
    return handler ? handler(frame) : logPropertyFrame(frame);
}

PropertyFrameHandler setPropertyFrameHandler(PropertyFrameHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex);
    std::swap(frameHandler, handler);
    return handler;
}

}  // namespace platform::capture
