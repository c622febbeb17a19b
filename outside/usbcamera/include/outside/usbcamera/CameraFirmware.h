#pragma once

// The firmware of a simulated USB camera: a device on the in-process USB bus that answers
// vendor requests to the device and, while it streams, sends frames into one bulk-in
// endpoint at the pace its sensor gives. A camera derives from it and supplies its
// requests, its streaming condition, its frame period and its frames.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <outside/usbcamera/Export.h>
#include <platform/usb/FrameStreamer.h>
#include <platform/usb/SimulatedDevice.h>

namespace outside::usbcamera {

using platform::usb::ControlResult;
using platform::usb::FrameFault;
using platform::usb::FrameJob;
using platform::usb::SetupPacket;

// The bulk-in endpoint that carries the frames.
struct StreamEndpoint {
    std::uint8_t address;
    std::size_t maxPacketSize;
    std::size_t fifoPackets;
};

// Copies what fits of a reply into the request's buffer.
OUTSIDE_USBCAMERA_EXPORT ControlResult reply(std::uint8_t* data, std::size_t capacity, const std::uint8_t* bytes,
                                             std::size_t count);
OUTSIDE_USBCAMERA_EXPORT ControlResult reply(std::uint8_t* data, std::size_t capacity,
                                             std::initializer_list<std::uint8_t> bytes);
// A 16-bit word, high byte first, and a status byte.
OUTSIDE_USBCAMERA_EXPORT ControlResult replyWord(std::uint8_t* data, std::size_t capacity, std::uint16_t word,
                                                 std::uint8_t status);

class OUTSIDE_USBCAMERA_EXPORT CameraFirmware : public platform::usb::SimulatedDevice,
                                                public platform::usb::FrameSource {
public:
    ~CameraFirmware() override;

    // Vendor requests to the device go to onRequest with `mutex` held; others stall.
    ControlResult control(const SetupPacket& setup, std::uint8_t* data) final;
    bool isStreaming() const final;

    // State as tests see it; each call locks.
    // Frames come this many times faster than the sensor gives (1 = real time).
    void setSpeedUp(double factor);
    // Frames start only while the host reads, and the readout pauses while the host has no
    // room for it instead of losing data.
    void setWaitsForHost(bool waits);
    // Frames produced since power-up; the next frame carries this number.
    std::uint32_t framesProduced() const;
    // Adds a fault to the next frame; gives the number of the frame it hits.
    std::uint32_t scriptFrameFault(const FrameFault& fault);
    // Null for a camera without a stream endpoint.
    platform::usb::BulkInEndpoint* stream() { return bulkStream; }
    std::uint64_t droppedBytes() const;

protected:
    // Without an endpoint the camera answers requests and never streams.
    explicit CameraFirmware(const std::optional<StreamEndpoint>& endpoint);

    // The streaming thread calls back into the derived camera, so the derived constructor
    // starts it last and the derived destructor stops it first.
    void startStreamer();
    void stopStreamer();
    // The streaming state may have changed outside a request.
    void wakeStreamer();

    // Called with `mutex` held.
    virtual ControlResult onRequest(const SetupPacket& setup, std::uint8_t* data) = 0;
    virtual bool streamingLocked() const = 0;
    virtual std::chrono::nanoseconds framePeriodLocked() const = 0;
    // Numbers the next frame and hands over its period and scripted faults.
    FrameJob nextFrameLocked(std::uint32_t& number);
    // Power-up: frame numbers from 0, no scripted faults.
    void restartFramesLocked();

    mutable std::mutex mutex;  // guards the state of the derived camera and everything below
    double speedUp = 1.0;

private:
    platform::usb::BulkInEndpoint* bulkStream = nullptr;
    std::uint32_t frameNumber = 0;
    std::vector<FrameFault> frameFaults;
    std::unique_ptr<platform::usb::FrameStreamer> streamer;
};

}  // namespace outside::usbcamera
