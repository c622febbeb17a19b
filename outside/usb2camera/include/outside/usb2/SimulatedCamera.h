#pragma once

// A simulated USB2 microscope camera behind its kernel driver, for tests and the demo:
// plugged into the in-process USB bus under "<device word>-<index>", it answers the
// vendor requests of its model, keeps a sensor register file and an EEPROM, and streams
// raw Bayer frames of a known scene (Scene.h) at the pace its sensor registers give.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <outside/usb2/Export.h>
#include <outside/usb2/Protocol.h>
#include <outside/usb2/Scene.h>
#include <outside/usbcamera/CameraPlug.h>

namespace outside::usb2 {

class Firmware;

struct RegisterWrite {
    std::uint16_t address;  // unmasked
    std::uint16_t value;    // unmasked
    bool operator==(const RegisterWrite& other) const { return address == other.address && value == other.value; }
};

// The model whose device word this is (compared without regard to case), or null.
OUTSIDE_USB2_EXPORT const ModelFirmware* modelByDeviceWord(const std::string& word);

// The response of the model's sensor, as the application's cameras have it: the model's
// white-balance gains as the device plug-ins keep them (64 = 1.0) make its grey grey, so
// red and blue answer as 64 over those gains; black reads 8, the level the camera library
// takes off.
OUTSIDE_USB2_EXPORT SensorResponse sensorResponse(const ModelFirmware& model);

// Plugging in powers the camera up: registers at their reset values, streaming off, the
// EEPROM write-protected. It streams while the streaming request is on and the sensor is in
// streaming mode.
class OUTSIDE_USB2_EXPORT SimulatedCamera : public usbcamera::CameraPlug {
public:
    // A camera of the model at a device index 0..7, not plugged in yet. Its EEPROM holds
    // what the factory wrote: the serial number "SIM-<DEVICE WORD>-<index>", the lot date
    // 2012-05-14, the manufacturer tag and empty dead-pixel tables for modes 0..5.
    // Its device name is "<device word>-<index>" ("quarvel-3").
    SimulatedCamera(const ModelFirmware& model, int index);

    const ModelFirmware& model() const;
    int index() const { return deviceIndex; }

    // Sensor registers. Setting the chip identity (0x3000) gives the camera another
    // sensor: the value survives resets and power-ups.
    std::uint16_t registerValue(std::uint16_t address) const;
    void setRegisterValue(std::uint16_t address, std::uint16_t value);  // no trace entry
    std::vector<RegisterWrite> registerTrace() const;                   // writes by requests, in order
    void clearRegisterTrace();
    // Last analog-gain code, GPIO state and configuration received.
    std::uint16_t analogGainCode() const;
    // The analog gain the sensor runs at as it reads that code: 0 before any code, and
    // kUnreadableGain for a code that no gain of the model writes (the sensor then gives
    // no signal: its frames show the black level).
    static constexpr int kUnreadableGain = -1;
    int analogGain() const;
    std::uint8_t gpioState() const;
    std::uint8_t gpioConfiguration() const;
    // The sensor-start request was received since power-up.
    bool sensorStarted() const;

    // EEPROM, by byte address, words high byte first; direct access ignores protection.
    std::uint16_t eepromWord(std::uint16_t address) const;
    void setEepromWord(std::uint16_t address, std::uint16_t word);
    void eraseEeprom();  // every word 0xFFFF
    bool eepromWritable() const;  // write-enabled and not locked
    // A locked EEPROM acknowledges every write and keeps its contents, so what is read
    // back differs from what was written.
    void lockEeprom(bool locked);

    // Streaming.
    void setScene(const Scene& scene);
    // An ideal sensor until set.
    void setSensorResponse(const SensorResponse& response);
    // The raw frame the camera would send with this number at the current settings.
    std::vector<std::uint8_t> renderFrame(std::uint32_t frameNumber) const;

    // Faults beside those of every simulated camera (frame faults apply to the next frame
    // sent, in the order they were scripted).
    // Nothing is sent for this many milliseconds (real time) before the next frame; returns
    // that frame's number. The silence begins once framesProduced() has passed it.
    std::uint32_t injectSilence(std::uint32_t milliseconds);
    // The next `count` requests that carry a status byte, after `after` such requests
    // answered normally, answer a status other than 8 and do nothing.
    void answerBadStatus(int count, int after = 0);

private:
    SimulatedCamera(std::shared_ptr<Firmware> firmware, int index);

    const int deviceIndex;
    const std::shared_ptr<Firmware> firmware;
};

// Plugs in the cameras a setting lists: "<device word>:<index>,<index>;..." such as
// "quarvel:0,3;dennor:0". Unknown words, indexes outside 0..7 and malformed entries are
// skipped with a log line. The caller owns the cameras; destroying them unplugs them.
OUTSIDE_USB2_EXPORT std::vector<std::unique_ptr<SimulatedCamera>> plugCamerasFromSetting(const std::string& setting);

}  // namespace outside::usb2
