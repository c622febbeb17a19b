/*
 * Plays a SimulatedSource as a capture device. run starts a thread that renders a frame, converts
 * it to RGB24 where needed and hands it to the sample callback, then waits one frame interval. The
 * thread copies the format once at its start, which is why setFormat refuses while it runs.
 * Pausing only sets a flag that the thread looks at before each frame.
 */
#include "SimulatedCaptureDevice.h"

#include <algorithm>
#include <utility>

#include <platform/Log.h>
#include <platform/capture/FrameConversion.h>

namespace platform::capture {

namespace {

constexpr double kDefaultFramesPerSecond = 30.0;

bool layerConverts(const Guid& subtype)
{
    return subtype == kSubtypeYuy2 || subtype == kSubtypeMjpg;
}

// For a width of 5 and a height of 2 the row is 16 bytes, padded from 15, and the sample 32.
MediaFormat asRgb24(MediaFormat format)
{
    format.subtype = kSubtypeRgb24;
    format.sampleSize = static_cast<std::uint32_t>(dibStride(format.width) * format.height);
    return format;
}

}  // namespace

SimulatedCaptureDevice::SimulatedCaptureDevice(std::string friendlyName, std::shared_ptr<SimulatedSource> simulated)
    : CaptureDevice(std::move(friendlyName))
    , source(std::move(simulated))
{
    // A source that offers no formats leaves width and height at 0; currentFormat then returns
    // false, and a started stream ends at once.
    const std::vector<MediaFormat> offered = source->formats();
    if (!offered.empty())
        format = offered.front();
}

SimulatedCaptureDevice::~SimulatedCaptureDevice()
{
    // Stopped here, while the source and the frame buffers that the thread uses still exist.
    streamThread.stop();
}

bool SimulatedCaptureDevice::currentFormat(MediaFormat& current)
{
    std::lock_guard<std::mutex> lock(formatMutex);
    if (format.width <= 0 || format.height <= 0)
        return false;
    current = format;
    return true;
}

bool SimulatedCaptureDevice::setFormat(const MediaFormat& requested)
{
    if (streamThread.isRunning() || !source->acceptsFormat(requested))
        return false;
    std::lock_guard<std::mutex> lock(formatMutex);
    format = requested;
    return true;
}

std::vector<MediaFormat> SimulatedCaptureDevice::formats()
{
    return source->formats();
}

bool SimulatedCaptureDevice::deliversRgb24()
{
    MediaFormat running;
    if (!currentFormat(running))
        return false;
    return running.subtype == kSubtypeRgb24 || layerConverts(running.subtype) || source->decodesOwnSubtypes();
}

bool SimulatedCaptureDevice::run()
{
    // Cleared before the running check, so that run on a paused device resumes the same stream and
    // its frame numbers.
    paused = false;
    if (streamThread.isRunning())
        return true;
    if (source->failsToRun())
        return false;
    return streamThread.start([this](StreamThread& thread) { stream(thread); });
}

bool SimulatedCaptureDevice::pause()
{
    paused = true;
    return true;
}

bool SimulatedCaptureDevice::stop()
{
    streamThread.stop();
    paused = false;
    return true;
}

std::vector<std::string> SimulatedCaptureDevice::propertyPages() const
{
    return {"Video Proc Amp", "Camera Control"};
}

// Frame numbers go on counting during a pause, so the sample times show the gap: at 30 frames per
// second, frame 90 has time 3.0 whether or not earlier frames were handed on.
void SimulatedCaptureDevice::stream(StreamThread& thread)
{
    MediaFormat running;
    if (!currentFormat(running))
        return;
    const double interval = 1.0 / (running.framesPerSecond > 0.0 ? running.framesPerSecond : kDefaultFramesPerSecond);
    for (std::uint64_t frameNumber = 0; !thread.stopRequested(); ++frameNumber) {
        if (!paused)
            deliverFrame(running, frameNumber, static_cast<double>(frameNumber) * interval);
        if (!thread.waitFor(interval))
            break;
    }
}

void SimulatedCaptureDevice::deliverFrame(const MediaFormat& running, std::uint64_t frameNumber, double time)
{
    const bool converts = layerConverts(running.subtype);
    // Neither RGB24 nor a subtype the layer converts: the source decodes it and is asked for RGB24
    // of the same size.
    if (!converts && running.subtype != kSubtypeRgb24) {
        source->renderFrame(asRgb24(running), frameNumber, rendered);
        deliver(time, {rendered.data(), rendered.size()});
        return;
    }
    source->renderFrame(running, frameNumber, rendered);
    if (!converts) {
        deliver(time, {rendered.data(), rendered.size()});
        return;
    }
    // Both buffers are reused from frame to frame, so a sample's bytes last only until its
    // callback returns.
    converted.resize(static_cast<size_t>(dibStride(running.width)) * static_cast<size_t>(running.height));
    std::string error;
    // convertYuy2ToRgb24 is not told the buffer's length, so it is checked first: 640 by 480 needs
    // 614400 bytes.
    const bool ok = running.subtype == kSubtypeYuy2
                        ? rendered.size() >= static_cast<size_t>(running.width) * 2 * static_cast<size_t>(running.height) &&
                              convertYuy2ToRgb24(rendered.data(), running.width * 2, running.width, running.height,
                                                 converted.data())
                        : decodeMjpgToRgb24(rendered.data(), rendered.size(), running.width, running.height,
                                            converted.data(), &error);
    // A bad frame is logged and skipped; the stream goes on with the next one.
    if (!ok) {
        writeLog("Capture: " + friendlyName() + ": frame " + std::to_string(frameNumber) + " dropped: " +
                 (error.empty() ? "short frame" : error));
        return;
    }
    deliver(time, {converted.data(), converted.size()});
}

}  // namespace platform::capture
