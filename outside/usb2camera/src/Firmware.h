/*
 * Declares the firmware side of a simulated camera, shared by control requests, the streaming
 * thread and tests. Requests reach private handlers through a table indexed by request code, and
 * the overrides tell the base class when to stream, at what pace and with which bytes. Nearly
 * everything that changes is guarded by one mutex: public calls take it, private ones expect it to
 * be held.
 */
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <outside/usb2/Protocol.h>
#include <outside/usb2/Scene.h>
#include <outside/usbcamera/CameraFirmware.h>

#include "Eeprom.h"
#include "RegisterFile.h"
#include "SceneRenderer.h"

namespace outside::usb2 {

using platform::usb::FrameFault;

// The camera's firmware and sensor: answers the model's vendor requests and owns the
// thread that streams frames into its bulk-in endpoint.
class Firmware : public usbcamera::CameraFirmware {
public:
    Firmware(const ModelFirmware& model, int deviceIndex);
    ~Firmware() override;

    // Held by reference, so the model has to outlive the firmware.
    const ModelFirmware& model;

    // State as tests see it; each call locks.
    std::uint16_t registerValue(std::uint16_t address) const;
    void setRegisterValue(std::uint16_t address, std::uint16_t value);
    std::vector<RegisterWrite> registerTrace() const;
    void clearRegisterTrace();
    std::uint16_t analogGainCode() const;
    // The decoded gain, or SimulatedCamera::kUnreadableGain if the sensor cannot read the last
    // code.
    int analogGain() const;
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
    std::vector<std::uint8_t> renderFrame(std::uint32_t frameNumber) const;
    // Lets `after` requests with a status byte succeed, then fails the next `count`.
    void answerBadStatus(int count, int after);

    // For the streaming thread.
    platform::usb::FrameJob takeFrame(std::vector<std::uint8_t>& frame) override;

protected:
    void connectionChanged(bool nowConnected) override;
    // Called with mutex held, because the handlers touch the guarded state without locking.
    platform::usb::ControlResult onRequest(const platform::usb::SetupPacket& setup, std::uint8_t* data) override;
    bool streamingLocked() const override;
    // The period follows the current registers, so a write to a timing or exposure register
    // changes the pace of later frames.
    std::chrono::nanoseconds framePeriodLocked() const override;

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
    int analogGainLocked() const;           // caller holds mutex

    // Indexed by the request byte, so 256 entries cover each possible code; null means stall. It
    // is filled in the constructor and only read afterwards, which is why it needs no lock.
    std::array<Handler, 256> handlers{};

    // Guarded by `mutex`.
    RegisterFile registers;
    Eeprom eeprom;
    std::optional<std::uint16_t> gainCode;  // none since power-up: the sensor runs at gain 0
    std::uint8_t gpio = 0;
    std::uint8_t gpioConfig = 0;
    // The host's stream request alone; frames also need the mode-select register to be nonzero.
    bool streamOn = false;
    // Recorded for sensorStarted(); streaming does not depend on it.
    bool startReceived = false;
    Scene scene;
    SensorResponse sensor;
    // Failures still to be given; takeBadStatus counts it down once goodStatusesFirst has reached
    // 0.
    int badStatusCount = 0;
    int goodStatusesFirst = 0;  // requests answered normally before the bad statuses
};

}  // namespace outside::usb2
