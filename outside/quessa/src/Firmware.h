#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include <outside/quessa/SimulatedCamera.h>
#include <outside/usbcamera/CameraFirmware.h>

#include "Chart.h"

namespace outside::quessa {

// The camera's controller and sensor: answers the vendor requests and owns the thread
// that streams frames into its bulk-in endpoint.
class Firmware : public usbcamera::CameraFirmware {
public:
    explicit Firmware(const CameraOptions& options);
    ~Firmware() override;

    platform::usb::FrameJob takeFrame(std::vector<std::uint8_t>& frame) override;

    // State as tests see it; each call locks.
    std::uint16_t registerValue(std::uint16_t address) const;
    void setRegisterValue(std::uint16_t address, std::uint16_t value);
    std::vector<Request> requests() const;
    void clearRequests();
    std::vector<std::uint8_t> renderFrame(std::uint32_t frameNumber) const;
    void answerStatus(std::uint8_t status, int count);
    void shortenReplies(int count);

protected:
    void connectionChanged(bool nowConnected) override;
    platform::usb::ControlResult onRequest(const platform::usb::SetupPacket& setup, std::uint8_t* data) override;
    bool streamingLocked() const override;
    std::chrono::nanoseconds framePeriodLocked() const override;

private:
    // The helpers below run with `mutex` held.
    platform::usb::ControlResult onControl(const platform::usb::SetupPacket& setup);
    platform::usb::ControlResult onEepromRead(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onRegisterRead(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onRegisterWrite(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult replyShortened(std::uint8_t* data, std::size_t capacity, std::vector<std::uint8_t> bytes);
    std::uint16_t readRegister(std::uint16_t address) const;
    void powerOn();
    FrameSettings currentSettings() const;

    // Guarded by `mutex`.
    std::map<std::uint16_t, std::uint16_t> registers;
    std::vector<Request> trace;
    bool startReceived = false;
    std::uint8_t faultStatus = 0;
    int faultStatusCount = 0;
    int shortReplyCount = 0;

    Chart chart;  // used by the streaming thread only
};

}  // namespace outside::quessa
