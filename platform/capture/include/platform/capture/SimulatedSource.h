#pragma once

// Simulated video-input devices: what a simulated capture device offers the capture
// layer, and the list of devices plugged in.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <platform/Export.h>
#include <platform/capture/MediaFormat.h>

namespace platform::capture {

class PLATFORM_EXPORT SimulatedSource {
public:
    virtual ~SimulatedSource();

    // Empty when the name cannot be read.
    virtual std::optional<std::string> friendlyName() const = 0;
    // The formats offered; the first is the one a device starts in.
    virtual std::vector<MediaFormat> formats() const = 0;
    // Whether the device takes this format; by default exactly the subtypes and sizes
    // listed.
    virtual bool acceptsFormat(const MediaFormat& format) const;
    // Starting the stream fails.
    virtual bool failsToRun() const { return false; }
    // Whether the device decodes its subtypes that the layer cannot convert (see
    // renderFrame); in such a subtype, a device without a decoder delivers no RGB24.
    virtual bool decodesOwnSubtypes() const { return true; }

    // One frame as the device sends it in `format`: RGB24 as bottom-up BGR rows padded to
    // 4 bytes, YUY2 packed, MJPG a JPEG image. A device whose subtype the layer cannot
    // convert brings its own decoder: the layer asks it for the frame in RGB24 instead.
    // Called on the streaming thread.
    virtual void renderFrame(const MediaFormat& format, std::uint64_t frameNumber,
                             std::vector<std::uint8_t>& bytes) = 0;
};

// The simulated devices, in the order they were plugged in. Simulated devices for the
// application come from outside modules: on the first enumeration every "*.so" file in
// the folder "outside/capture" beside the running executable (and nowhere else) is loaded
// once and its exported `ovikPlugSimulatedCaptureDevices(SimulatedSources&)` called.
class PLATFORM_EXPORT SimulatedSources {
public:
    static SimulatedSources& instance();

    void plug(std::shared_ptr<SimulatedSource> source);
    // False when it is not plugged in.
    bool unplug(const std::shared_ptr<SimulatedSource>& source);
    void unplugAll();
    std::vector<std::shared_ptr<SimulatedSource>> sources() const;

    void loadOutsideModulesOnce();

private:
    SimulatedSources() = default;
    mutable std::mutex mutex;  // guards plugged
    std::vector<std::shared_ptr<SimulatedSource>> plugged;
    std::once_flag modulesLoaded;
};

using PlugSimulatedCaptureDevicesFunction = void (*)(SimulatedSources&);
inline constexpr const char* kPlugSimulatedCaptureDevicesSymbol = "ovikPlugSimulatedCaptureDevices";

}  // namespace platform::capture
