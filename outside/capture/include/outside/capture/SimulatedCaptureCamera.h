#pragma once

// Simulated video-input devices (web and microscope cameras as a capture layer lists
// them): a friendly name (or none that can be read), a format list, an accept rule, a
// frame rate, and faults on the samples.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <platform/capture/SimulatedSource.h>

// What the simulated cameras' library exports; everything else stays hidden.
#define OUTSIDE_CAPTURE_EXPORT __attribute__((visibility("default")))

namespace outside::capture {

using platform::capture::Guid;
using platform::capture::MediaFormat;

// A subtype outside every table of the capture layer, as a vendor's own format; the
// camera decodes it itself.
inline constexpr Guid kVendorSubtype{0x4F56494B, 0x3A10, 0x4C2B, {0x91, 0x7E, 0x52, 0x41, 0x57, 0x30, 0x30, 0x31}};

// What the camera looks at. Quarters: the top-left quarter red, top-right green,
// bottom-left blue, bottom-right white, each with a dark frame of 4 pixels around the
// image, and a grey bar that moves one step per frame across the middle rows; the pattern
// tells orientation and channel order apart. Flat: every pixel the one colour.
struct Scene {
    enum class Kind { Quarters, Flat } kind = Kind::Quarters;
    std::uint8_t red = 128;
    std::uint8_t green = 128;
    std::uint8_t blue = 128;
};

class OUTSIDE_CAPTURE_EXPORT SimulatedCaptureCamera : public platform::capture::SimulatedSource {
public:
    // The default format list: RGB24 640 x 480 (the first, where it starts) and
    // 1280 x 720, YUY2 640 x 480, MJPG 1280 x 720 and the vendor subtype 640 x 480, each
    // at framesPerSecond.
    explicit SimulatedCaptureCamera(std::optional<std::string> friendlyName, double framesPerSecond = 30.0);

    std::optional<std::string> friendlyName() const override;
    std::vector<MediaFormat> formats() const override;
    bool acceptsFormat(const MediaFormat& format) const override;
    bool failsToRun() const override;
    bool decodesOwnSubtypes() const override;
    void renderFrame(const MediaFormat& format, std::uint64_t frameNumber, std::vector<std::uint8_t>& bytes) override;

    // Replaces the format list (each format's rate is the camera's).
    void setFormats(std::vector<MediaFormat> formats);
    // Refuses every format that it is asked to take.
    void setRefusesFormats(bool refuses);
    void setFailsToRun(bool fails);
    // Without its decoder, the camera's vendor subtype reaches no grabber as RGB24.
    void setDecodesVendorSubtype(bool decodes);
    void setScene(const Scene& scene);
    // RGB24 samples come with this many bytes more (negative: fewer) than their rows.
    void setSampleLengthError(int bytes);

    // A camera plugged into the capture layer's simulated devices, which keep it until it is
    // unplugged there.
    static std::shared_ptr<SimulatedCaptureCamera> plug(std::optional<std::string> friendlyName,
                                                        double framesPerSecond = 30.0);

private:
    const std::optional<std::string> name;
    const double rate;
    mutable std::mutex mutex;  // guards everything below
    std::vector<MediaFormat> offered;
    bool refuses = false;
    bool runFails = false;
    bool decodesVendor = true;
    Scene scene;
    int lengthError = 0;
};

// The cameras that OVIK_SIMULATED_CAPTURE-style settings name: friendly names separated
// by ";" (empty entries skipped), each plugged in with the default formats.
OUTSIDE_CAPTURE_EXPORT std::vector<std::shared_ptr<SimulatedCaptureCamera>> plugCamerasFromSetting(const std::string& setting);

}  // namespace outside::capture
