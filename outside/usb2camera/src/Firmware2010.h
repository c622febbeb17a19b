#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include <outside/usb2/SimulatedCamera2010.h>
#include <outside/usbcamera/CameraFirmware.h>

namespace outside::usb2 {

// The firmware and sensor of a 2010 camera: answers its vendor requests and owns the
// thread that streams its frames into the bulk-in endpoint.
class Firmware2010 : public usbcamera::CameraFirmware {
public:
    explicit Firmware2010(const tqvorere2010::CameraModel& model, int deviceIndex);
    ~Firmware2010() override;

    platform::usb::FrameJob takeFrame(std::vector<std::uint8_t>& frame) override;

    const tqvorere2010::CameraModel& model;
    const bool bottomRowFirst;  // the sensor reads the scene's bottom row out first

    // State as tests see it; each call locks.
    std::vector<SensorWrite> registerTrace() const;
    void clearRegisterTrace();
    std::uint32_t registerValue(std::uint8_t address) const;
    std::vector<std::vector<std::uint16_t>> requestTrace() const;
    int readoutMode() const;
    bool sixteenBitData() const;
    int frameSpeed() const;
    std::uint16_t eepromWord(std::uint16_t address) const;
    void setEepromWord(std::uint16_t address, std::uint16_t word);
    void setScene(const Scene& scene);
    void setSensorResponse(const SensorResponse& response);
    SensorImage sensorImage(std::uint32_t frameNumber) const;
    std::vector<std::uint8_t> renderFrame(std::uint32_t frameNumber) const;
    void answerBadStatus(int count);
    void stallFrameCounter(bool stalled);

protected:
    void connectionChanged(bool nowConnected) override;
    platform::usb::ControlResult onRequest(const platform::usb::SetupPacket& setup, std::uint8_t* data) override;
    bool streamingLocked() const override;
    std::chrono::nanoseconds framePeriodLocked() const override;

private:
    using Clock = std::chrono::steady_clock;
    struct Exposure {
        double scale;       // exposure rows x analog gain over the reference
        double blackLevel;  // added, in 12-bit units
    };
    // The helpers below run with `mutex` held.
    platform::usb::ControlResult replyStatus(std::uint8_t* data, std::size_t capacity, std::uint8_t status);
    void writeRegister(std::uint8_t address, std::uint32_t value);
    void latchReadout();
    void powerOn();
    const tqvorere2010::ResolutionMode& readout() const;
    std::uint8_t frameCounter() const;
    Exposure exposure() const;
    // The sensor rows at the current settings without the frame's stamps, rendered again
    // only when what they show changed.
    const SensorImage& sceneImage() const;
    SensorImage render(std::uint32_t frameNumber) const;
    // The bytes the camera sends for frame n, into `bytes` (its storage reused).
    void pack(std::uint32_t frameNumber, std::vector<std::uint8_t>& bytes) const;


    // Guarded by `mutex`.
    std::map<std::uint8_t, std::uint32_t> registers;
    std::vector<SensorWrite> writes;
    std::vector<std::vector<std::uint16_t>> requests;
    std::vector<std::uint16_t> eeprom;
    int readoutIndex = -1;
    bool streamOn = false;
    bool wideData = false;
    int speed = 0;
    Scene scene;
    SensorResponse sensor;  // its black level comes from the black-level register
    int sceneVersion = 0;   // counts changes of scene and sensor
    struct RenderKey {
        int readout, speed, sceneVersion;
        double scale, blackLevel;
        bool operator==(const RenderKey& other) const
        {
            return readout == other.readout && speed == other.speed && sceneVersion == other.sceneVersion
                   && scale == other.scale && blackLevel == other.blackLevel;
        }
    };
    mutable RenderKey renderedKey{-2, 0, 0, 0.0, 0.0};
    mutable SensorImage rendered;
    // The scene image as sent (without stamps), for the data width it was packed for.
    mutable RenderKey packedKey{-2, 0, 0, 0.0, 0.0};
    mutable bool packedWide = false;
    mutable std::vector<std::uint8_t> packed;
    Clock::time_point poweredOn = Clock::now();
    bool counterStalled = false;
    std::uint8_t stalledCounter = 0;
    int badStatusCount = 0;
};

}  // namespace outside::usb2
