#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <outside/quessa/SimulatedCamera.h>
#include <platform/usb/FrameStreamer.h>
#include <platform/usb/SimulatedDevice.h>

#include "Chart.h"

namespace outside::quessa {

// The camera's controller and sensor: answers the vendor requests and owns the thread
// that streams frames into its bulk-in endpoint.
class Firmware : public platform::usb::SimulatedDevice, public platform::usb::FrameSource {
public:
    explicit Firmware(const CameraOptions& options);
    ~Firmware() override;

    platform::usb::ControlResult control(const platform::usb::SetupPacket& setup, std::uint8_t* data) override;
    bool isStreaming() const override;
    platform::usb::FrameJob takeFrame(std::vector<std::uint8_t>& frame) override;

    // State as tests see it; each call locks.
    std::uint16_t registerValue(std::uint16_t address) const;
    void setRegisterValue(std::uint16_t address, std::uint16_t value);
    std::vector<Request> requests() const;
    void clearRequests();
    void setSpeedUp(double factor);
    std::uint32_t framesProduced() const;
    std::vector<std::uint8_t> renderFrame(std::uint32_t frameNumber) const;
    // The number of the frame the fault hits.
    std::uint32_t scriptFrameFault(const platform::usb::FrameFault& fault);
    std::uint64_t droppedBytes() const;
    void rejectNextTransfer();
    void answerStatus(std::uint8_t status, int count);
    void shortenReplies(int count);

protected:
    void connectionChanged(bool nowConnected) override;

private:
    // The helpers below run with `mutex` held.
    platform::usb::ControlResult onControl(const platform::usb::SetupPacket& setup);
    platform::usb::ControlResult onEepromRead(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onRegisterRead(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onRegisterWrite(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult reply(std::uint8_t* data, std::size_t capacity, std::vector<std::uint8_t> bytes);
    std::uint16_t readRegister(std::uint16_t address) const;
    void powerOn();
    bool streamingLocked() const;
    FrameSettings currentSettings() const;
    std::chrono::nanoseconds framePeriod(const FrameSettings& settings) const;

    platform::usb::BulkInEndpoint* bulkStream = nullptr;

    mutable std::mutex mutex;  // guards everything below
    std::map<std::uint16_t, std::uint16_t> registers;
    std::vector<Request> trace;
    bool startReceived = false;
    double speedUp = 1.0;
    std::uint32_t frameNumber = 0;
    std::vector<platform::usb::FrameFault> frameFaults;
    std::uint8_t faultStatus = 0;
    int faultStatusCount = 0;
    int shortReplyCount = 0;

    Chart chart;  // used by the streaming thread only
    std::unique_ptr<platform::usb::FrameStreamer> streamer;
};

}  // namespace outside::quessa
