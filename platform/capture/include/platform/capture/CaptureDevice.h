#pragma once

// The capture layer: video-input devices listed by friendly name, each opened as one
// capture device with its stream configuration, a sample callback on the device's own
// streaming thread, and run, pause and stop. Behind it are the simulated capture devices
// (SimulatedSource.h) and the kernel's V4L2 capture devices.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <platform/Export.h>
#include <platform/capture/MediaFormat.h>

namespace platform::capture {

// One sample as the grabber hands it over: RGB24 (bottom-up rows of blue, green, red,
// normally padded to 4 bytes; the length is what the device delivered). A null `data`
// is a sample whose buffer cannot be had.
struct Sample {
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
};

// Called on the device's streaming thread for every sample while the device runs; the
// sample is valid only during the call. `time` is in seconds since the stream started.
using SampleCallback = std::function<void(double time, const Sample& sample)>;

class PLATFORM_EXPORT CaptureDevice {
public:
    explicit CaptureDevice(std::string friendlyName);
    // A derived device stops its stream in its own destructor.
    virtual ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    const std::string& friendlyName() const { return name; }

    // Stream configuration. currentFormat is the format the stream runs in; setFormat
    // takes a format when the device can run in exactly that subtype and size (false
    // leaves the current format as it was; never while running); formats lists what the
    // device offers.
    virtual bool currentFormat(MediaFormat& format) = 0;
    virtual bool setFormat(const MediaFormat& format) = 0;
    virtual std::vector<MediaFormat> formats() = 0;

    // Whether the current format reaches the grabber as RGB24 (the layer converts YUY2 and
    // MJPG); a device that cannot is not connected.
    virtual bool deliversRgb24() = 0;

    // The grabber's callback. An empty function removes it; when setSampleCallback
    // returns, no earlier callback is running or will run.
    void setSampleCallback(SampleCallback callback);

    // run starts (or resumes) the stream; pause keeps the device streaming without
    // handing samples on; stop ends the stream and waits for the streaming thread. Each
    // is false when the device fails it.
    virtual bool run() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;

    // Names of the device's own settings pages; empty when it has none.
    virtual std::vector<std::string> propertyPages() const { return {}; }

protected:
    // For the streaming thread: hands the sample to the callback, if any.
    void deliver(double time, const Sample& sample);

private:
    const std::string name;
    std::mutex callbackMutex;  // guards callback; held while it runs
    SampleCallback callback;
};

// One entry of the list of video-input devices. friendlyName is empty when the device's
// name cannot be read; open gives the device (null when it is gone).
struct DeviceMoniker {
    std::optional<std::string> friendlyName;
    std::function<std::unique_ptr<CaptureDevice>()> open;
};

// Every video-input device: the simulated ones plugged in (SimulatedSources), then the
// V4L2 capture devices under /dev. Loads the outside modules on the first call.
PLATFORM_EXPORT std::vector<DeviceMoniker> enumerateVideoInputDevices();

// The device's settings pages, shown modally for an owner window: `pages` names the pages
// of `device`, or of its stream format when `streamFormat` is set. The layer has no
// windows of its own; a Qt owner installs a handler that shows dialogs. The default
// handler writes a log line and returns at once. Returns the handler's result, 0 when
// shown.
struct PropertyFrame {
    void* owner = nullptr;
    int x = 0;
    int y = 0;
    std::string caption;
    CaptureDevice* device = nullptr;
    bool streamFormat = false;
    std::vector<std::string> pages;
};
using PropertyFrameHandler = std::function<int(const PropertyFrame& frame)>;
PLATFORM_EXPORT int showPropertyFrame(const PropertyFrame& frame);
// Replaces the handler; an empty function restores the default. Returns the one replaced.
PLATFORM_EXPORT PropertyFrameHandler setPropertyFrameHandler(PropertyFrameHandler handler);

}  // namespace platform::capture
