/*
 * Answers vendor requests and numbers the frames for a simulated camera, leaving their meaning to
 * the derived class. A request runs under the mutex and, if it changed the streaming state, wakes
 * the streamer afterwards. Scripted faults collect in a list that the next frame takes with it, so
 * fault list and frame counter share that mutex.
 */
#include <outside/usbcamera/CameraFirmware.h>

#include <algorithm>

namespace outside::usbcamera {

ControlResult reply(std::uint8_t* data, std::size_t capacity, const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t length = std::min(capacity, count);
    std::copy(bytes, bytes + length, data);
    return ControlResult::done(length);
}

ControlResult reply(std::uint8_t* data, std::size_t capacity, std::initializer_list<std::uint8_t> bytes)
{
    return reply(data, capacity, bytes.begin(), bytes.size());
}

// 0x1234 goes out as 0x12, 0x34, then the status; a smaller buffer cuts the tail.
ControlResult replyWord(std::uint8_t* data, std::size_t capacity, std::uint16_t word, std::uint8_t status)
{
    return reply(data, capacity, {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word), status});
}

CameraFirmware::CameraFirmware(const std::optional<StreamEndpoint>& endpoint)
{
    if (endpoint) bulkStream = &addBulkIn(endpoint->address, endpoint->maxPacketSize, endpoint->fifoPackets);
}

CameraFirmware::~CameraFirmware()
{
    stopStreamer();
}

void CameraFirmware::startStreamer()
{
    if (bulkStream) streamer = std::make_unique<platform::usb::FrameStreamer>(*this, *bulkStream, *this);
}

void CameraFirmware::stopStreamer()
{
    // Safe to repeat: after the first stop the pointer is null, so the base destructor's call does
    // nothing.
    if (streamer)
        streamer->stop();
    streamer.reset();
}

void CameraFirmware::wakeStreamer()
{
    if (streamer) streamer->wake();
}

ControlResult CameraFirmware::control(const SetupPacket& setup, std::uint8_t* data)
{
    if (setup.type() != platform::usb::kRequestTypeVendor || setup.recipient() != platform::usb::kRecipientDevice)
        return ControlResult::stall();
    // isStreaming() locks the non-recursive mutex itself, so both checks must stay outside the
    // locked block or the thread would deadlock.
    const bool wasStreaming = isStreaming();
    ControlResult result;
    {
        std::lock_guard<std::mutex> lock(mutex);
        result = onRequest(setup, data);
    }
    if (isStreaming() != wasStreaming) wakeStreamer();
    return result;
}

bool CameraFirmware::isStreaming() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return isConnected() && streamingLocked();
}

FrameJob CameraFirmware::nextFrameLocked(std::uint32_t& number)
{
    FrameJob job;
    number = frameNumber++;
    job.period = framePeriodLocked();
    // The swap empties the pending list, so a fault hits one frame only.
    job.faults.swap(frameFaults);
    return job;
}

void CameraFirmware::restartFramesLocked()
{
    frameNumber = 0;
    frameFaults.clear();
}

void CameraFirmware::setSpeedUp(double factor)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Zero, negative and NaN factors all fall back to real time.
    speedUp = factor > 0 ? factor : 1.0;
}

void CameraFirmware::setWaitsForHost(bool waits)
{
    // Has an effect only once the streamer has been started.
    if (streamer) streamer->setWaitsForHost(waits);
}

std::uint32_t CameraFirmware::framesProduced() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return frameNumber;
}

std::uint32_t CameraFirmware::scriptFrameFault(const FrameFault& fault)
{
    std::lock_guard<std::mutex> lock(mutex);
    frameFaults.push_back(fault);
    // Read under the same lock as the insertion, so no frame can start in between and make the
    // number wrong.
    return frameNumber;
}

std::uint64_t CameraFirmware::droppedBytes() const
{
    return bulkStream ? bulkStream->droppedBytes() : 0;
}

}  // namespace outside::usbcamera
