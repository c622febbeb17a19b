#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <outside/usb2/Protocol.h>
#include <outside/usb2/Scene.h>
#include <platform/usb/FrameStreamer.h>
#include <platform/usb/SimulatedDevice.h>

#include "Eeprom.h"
#include "RegisterFile.h"
#include "SceneRenderer.h"

namespace outside::usb2 {

using platform::usb::FrameFault;

// The camera's firmware and sensor: answers the model's vendor requests and owns the
// thread that streams frames into its bulk-in endpoint.
class Firmware : public platform::usb::SimulatedDevice, public platform::usb::FrameSource {
public:
    Firmware(const ModelFirmware& model, int deviceIndex);
    ~Firmware() override;

    platform::usb::ControlResult control(const platform::usb::SetupPacket& setup, std::uint8_t* data) override;

    const ModelFirmware& model;

    // State as tests see it; each call locks.
    std::uint16_t registerValue(std::uint16_t address) const;
    void setRegisterValue(std::uint16_t address, std::uint16_t value);
    std::vector<RegisterWrite> registerTrace() const;
    void clearRegisterTrace();
    std::uint16_t analogGainCode() const;
    std::uint8_t gpioState() const;
    std::uint8_t gpioConfiguration() const;
    bool sensorStarted() const;
    std::uint16_t eepromWord(std::uint16_t address) const;
    void setEepromWord(std::uint16_t address, std::uint16_t word);
    void eraseEeprom();
    bool eepromWritable() const;
    void lockEeprom(bool locked);
    void setScene(const Scene& scene);
    void setSensorResponse(const SensorResponse& response);
    void setSpeedUp(double factor);
    std::uint32_t framesProduced() const;
    std::vector<std::uint8_t> renderFrame(std::uint32_t frameNumber) const;
    void scriptFrameFault(const FrameFault& fault);
    void answerBadStatus(int count, int after);

    // For the streaming thread.
    bool isStreaming() const override;
    platform::usb::FrameJob takeFrame(std::vector<std::uint8_t>& frame) override;
    platform::usb::BulkInEndpoint& stream() { return *bulkStream; }

protected:
    void connectionChanged(bool nowConnected) override;

private:
    using Handler = platform::usb::ControlResult (Firmware::*)(const platform::usb::SetupPacket&, std::uint8_t*);
    void installHandlers();
    platform::usb::ControlResult onRegisterRead(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onRegisterWrite(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onAnalogGain(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onGpio(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onStream(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onSensorStart(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onEepromWrite(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    platform::usb::ControlResult onEepromRead(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    void powerOn();        // caller holds mutex
    bool takeBadStatus();  // caller holds mutex
    FrameSettings currentSettings() const;  // caller holds mutex
    std::chrono::nanoseconds framePeriod() const;  // caller holds mutex

    const int deviceIndex;
    std::array<Handler, 256> handlers{};
    platform::usb::BulkInEndpoint* bulkStream;

    mutable std::mutex mutex;  // guards everything below
    RegisterFile registers;
    Eeprom eeprom;
    std::uint16_t gainCode = 0;
    std::uint8_t gpio = 0;
    std::uint8_t gpioConfig = 0;
    bool streamOn = false;
    bool startReceived = false;
    Scene scene;
    SensorResponse sensor;
    double speedUp = 1.0;
    std::uint32_t frameNumber = 0;
    std::vector<FrameFault> frameFaults;
    int badStatusCount = 0;
    int goodStatusesFirst = 0;  // requests answered normally before the bad statuses

    std::unique_ptr<platform::usb::FrameStreamer> streamer;
};

}  // namespace outside::usb2
