/*
 * Holds the settings of a simulated camera and renders its frames from them. Setters and readers
 * take one mutex, so settings may change while another thread asks for frames. renderFrame copies
 * what it needs under the lock, then draws and encodes without it. The static functions at the end
 * create cameras and register them with the shared list of sources.
 */
#include <outside/capture/SimulatedCaptureCamera.h>

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "SceneRenderer.h"

namespace outside::capture {

using namespace platform::capture;

namespace {

MediaFormat format(const Guid& subtype, int width, int height, double rate)
{
    // YUY2 takes two bytes per pixel: 640 x 480 gives 614400. Other subtypes, MJPG included, state
    // the size of padded RGB24 rows, 921600 for the same picture.
    const std::uint32_t size = subtype == kSubtypeYuy2 ? static_cast<std::uint32_t>(width * 2 * height)
                                                       : static_cast<std::uint32_t>(dibStride(width) * height);
    return {subtype, width, height, size, rate};
}

}  // namespace

SimulatedCaptureCamera::SimulatedCaptureCamera(std::optional<std::string> friendlyName, double framesPerSecond)
    : name(std::move(friendlyName))
    , rate(framesPerSecond)
    , offered{format(kSubtypeRgb24, 640, 480, framesPerSecond), format(kSubtypeRgb24, 1280, 720, framesPerSecond),
              format(kSubtypeYuy2, 640, 480, framesPerSecond), format(kSubtypeMjpg, 1280, 720, framesPerSecond),
              format(kVendorSubtype, 640, 480, framesPerSecond)}
{
}

std::optional<std::string> SimulatedCaptureCamera::friendlyName() const
{
    // Needs no lock because the name is const.
    return name;
}

std::vector<MediaFormat> SimulatedCaptureCamera::formats() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return offered;
}

bool SimulatedCaptureCamera::acceptsFormat(const MediaFormat& requested) const
{
    {
        // The lock ends with this block: the mutex is not recursive, so the base class calling
        // back into formats() under it would deadlock.
        std::lock_guard<std::mutex> lock(mutex);
        if (refuses)
            return false;
    }
    return SimulatedSource::acceptsFormat(requested);
}

bool SimulatedCaptureCamera::failsToRun() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return runFails;
}

bool SimulatedCaptureCamera::decodesOwnSubtypes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return decodesVendor;
}

void SimulatedCaptureCamera::setFormats(std::vector<MediaFormat> formats)
{
    std::lock_guard<std::mutex> lock(mutex);
    offered.clear();
    // Only subtype and dimensions are taken over; the sample size is worked out again.
    for (const MediaFormat& f : formats)
        offered.push_back(format(f.subtype, f.width, f.height, rate));
}

void SimulatedCaptureCamera::setRefusesFormats(bool refusesAll)
{
    std::lock_guard<std::mutex> lock(mutex);
    refuses = refusesAll;
}

void SimulatedCaptureCamera::setFailsToRun(bool fails)
{
    std::lock_guard<std::mutex> lock(mutex);
    runFails = fails;
}

void SimulatedCaptureCamera::setDecodesVendorSubtype(bool decodes)
{
    std::lock_guard<std::mutex> lock(mutex);
    decodesVendor = decodes;
}

void SimulatedCaptureCamera::setScene(const Scene& newScene)
{
    std::lock_guard<std::mutex> lock(mutex);
    scene = newScene;
}

void SimulatedCaptureCamera::setSampleLengthError(int bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    lengthError = bytes;
}

void SimulatedCaptureCamera::renderFrame(const MediaFormat& requested, std::uint64_t frameNumber,
                                         std::vector<std::uint8_t>& bytes)
{
    Scene shown;
    int error = 0;
    {
        // Drawing and encoding run outside the lock, so setters never wait for them, and one frame
        // never mixes two scenes.
        std::lock_guard<std::mutex> lock(mutex);
        shown = scene;
        error = lengthError;
    }
    const cv::Mat picture = renderScene(shown, requested.width, requested.height, frameNumber);
    if (requested.subtype == kSubtypeYuy2) {
        encodeYuy2(picture, bytes);
    } else if (requested.subtype == kSubtypeMjpg) {
        cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
    } else {
        // The vendor subtype lands here too and carries plain RGB24 bytes.
        encodeDib(picture, bytes);
        // A length error of 5 appends five zero bytes; one larger than the sample, such as
        // -1000000 on 921600 bytes, stops at an empty sample.
        bytes.resize(static_cast<size_t>(std::max<long>(0, static_cast<long>(bytes.size()) + error)), 0);
    }
}

std::shared_ptr<SimulatedCaptureCamera> SimulatedCaptureCamera::plug(std::optional<std::string> friendlyName,
                                                                     double framesPerSecond)
{
    auto camera = std::make_shared<SimulatedCaptureCamera>(std::move(friendlyName), framesPerSecond);
    SimulatedSources::instance().plug(camera);
    return camera;
}

std::vector<std::shared_ptr<SimulatedCaptureCamera>> plugCamerasFromSetting(const std::string& setting)
{
    std::vector<std::shared_ptr<SimulatedCaptureCamera>> cameras;
    std::istringstream entries(setting);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        // "A;;B" plugs in two cameras. Names are not trimmed, so a space after the separator
        // becomes part of the name.
        if (!entry.empty())
            cameras.push_back(SimulatedCaptureCamera::plug(entry));
    }
    return cameras;
}

}  // namespace outside::capture
