/*
 * Connects the library's public calls to simulated USB cameras and polls for the frames they
 * produce. PluggedCameras owns the devices and remembers the handles of the last open(); its
 * destructor shuts the library down before the devices go. The other frame waits build on
 * waitForFrame, which fills a Frame whose samples the tests then read.
 */
#include "CooledTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

#include <qCam/OwnParameters.h>

namespace qcam::testing {

PluggedCameras::PluggedCameras(const std::vector<std::uint32_t>& types, double speedUp) : speedUp(speedUp)
{
    int index = 0;
    for (std::uint32_t type : types) {
        // The index wraps after 7, so a ninth camera gets 0 again. replug derives the same index
        // from i.
        auto camera = std::make_unique<outside::cooled::SimulatedUsbCamera>(type, index++ % 8);
        camera->setSpeedUp(speedUp);
        camera->plug();
        cameras.push_back(std::move(camera));
    }
}

PluggedCameras::~PluggedCameras()
{
    qCamUninit();
    cameras.clear();
}

void PluggedCameras::replug(std::size_t i)
{
    const std::uint32_t type = cameras[i]->type();
    const int index = static_cast<int>(i % 8);
    // Destroys the old device first; the assignment alone would build the new one while the old
    // still existed.
    cameras[i].reset();
    cameras[i] = std::make_unique<outside::cooled::SimulatedUsbCamera>(type, index);
    cameras[i]->setSpeedUp(speedUp);
    cameras[i]->plug();
}

std::vector<qCamHandle> PluggedCameras::open()
{
    qCamHandle opened[16] = {};
    uint32_t count = 0;
    qCamInit(opened, &count);
    handles.assign(opened, opened + count);
    return handles;
}

qCamHandle PluggedCameras::handleOf(std::uint32_t type) const
{
    for (qCamHandle handle : handles)
        if (qCamGetCamType(handle) == type) return handle;
    return nullptr;
}

std::uint16_t Frame::sample16(std::uint32_t x, std::uint32_t y) const
{
    const std::uint8_t* at = bytes.data() + stride() * y + 2 * x;
    // The low byte comes first: bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint8_t Frame::sample8(std::uint32_t x, std::uint32_t y, int channel) const
{
    return bytes[stride() * y + x * (bitsPerPixel / 8) + channel];
}

bool waitForFrame(qCamHandle handle, Frame& frame, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    frame.bytes.resize(qCamGetFrameBufferSize(handle));
    while (std::chrono::steady_clock::now() < deadline) {
        if (qCamGetFrame(handle, frame.bytes.data(), &frame.width, &frame.height, &frame.bitsPerPixel)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool waitForSingleFrame(qCamHandle handle, Frame& frame)
{
    std::uint32_t boundMs = 0;
    qCamGetParam(handle, QCAM_PARAM_SINGLE_FRAME_BOUND, &boundMs);
    // A bound left at 0 becomes kFrameWaitMs, while one of 300000 is kept. The upper limit keeps
    // the cast to int from overflowing.
    const auto limitMs = std::clamp<std::uint32_t>(boundMs, kFrameWaitMs, std::numeric_limits<int>::max());
    return waitForFrame(handle, frame, static_cast<int>(limitMs));
}

bool waitForFrameOfSize(qCamHandle handle, std::uint32_t width, std::uint32_t height, Frame& frame, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each wait gets the full timeoutMs again, so the whole call can last almost twice as
        // long. After a false return the frame may hold one of another size.
        if (!waitForFrame(handle, frame, timeoutMs)) return false;
        if (frame.width == width && frame.height == height) return true;
    }
    return false;
}

std::string typeTestName(std::uint32_t type)
{
    char name[16];
    std::snprintf(name, sizeof name, "Type%X", static_cast<unsigned>(type));
    return name;
}

void PrintTo(const ProgrammingCase& c, std::ostream* out)
{
    *out << typeTestName(c.type);
}

bool received(const outside::cooled::SimulatedUsbCamera& camera, std::uint8_t request)
{
    for (const auto& r : camera.requests())
        if (r.kind == outside::cooled::ReceivedRequest::Kind::VendorOut && r.request == request) return true;
    return false;
}

}  // namespace qcam::testing
