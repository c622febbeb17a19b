#pragma once

// A simulated USB camera as a test holds it: its firmware, plugged into the in-process
// USB bus under a device name, and the faults a test scripts on its stream and requests.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <outside/usbcamera/CameraFirmware.h>
#include <outside/usbcamera/Export.h>

namespace outside::usbcamera {

class OUTSIDE_USBCAMERA_EXPORT CameraPlug {
public:
    CameraPlug(std::shared_ptr<CameraFirmware> firmware, std::string deviceName);
    ~CameraPlug();  // unplugs
    CameraPlug(const CameraPlug&) = delete;
    CameraPlug& operator=(const CameraPlug&) = delete;

    // Plugging in powers the camera up; unplugging completes pending reads with an error.
    void plug();
    void unplug();
    bool isPlugged() const;
    std::string deviceName() const { return name; }

    // Frames come this many times faster than the sensor gives (1 = real time).
    void setSpeedUp(double factor);
    // The camera starts a frame only while the host reads, and pauses its readout while the
    // host has no room for it, where a real one loses what its FIFO cannot hold: for tests
    // whose outcome must not depend on the host keeping up with the sensor.
    void setWaitsForHost(bool waits);
    bool isStreaming() const;
    // Frames produced since power-up, whether a host took them or not; the next frame
    // carries this number.
    std::uint32_t framesProduced() const;
    // Bytes produced while no read was queued and the endpoint's FIFO was full.
    std::uint64_t droppedBytes() const;

    // Faults of the next frame sent, applied in the order of their offsets; each gives the
    // number of the frame it hits.
    // The transfer ends after `offset` bytes of the frame; the rest follows as a new transfer.
    std::uint32_t injectShortTransfer(std::size_t offset);
    // `length` bytes from `offset` of the frame are lost.
    std::uint32_t injectLostData(std::size_t offset, std::size_t length);
    // Nothing is sent for this long (real time) before the frame.
    std::uint32_t injectSilence(std::chrono::milliseconds duration);
    // The cable is pulled after `offset` bytes of the frame: pending reads fail, requests
    // fail, and the device is gone until plugged in again.
    std::uint32_t injectUnplug(std::size_t offset);
    // The next read that receives data fails with an I/O error.
    void injectReadError();
    // The next transfer the host queues is rejected.
    void rejectNextTransfer();
    // Reads the host has queued on the frame stream and that have not completed.
    std::size_t pendingReads() const;
    // The next `count` requests fail in the driver call.
    void failRequests(int count);

private:
    const std::shared_ptr<CameraFirmware> firmware;
    const std::string name;
    bool plugged = false;
};

}  // namespace outside::usbcamera
