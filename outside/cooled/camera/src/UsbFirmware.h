#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <outside/cooled/Scene.h>
#include <outside/cooled/SimulatedUsbCamera.h>
#include <platform/usb/FrameStreamer.h>
#include <platform/usb/SimulatedDevice.h>
#include <qCam/ModelTables.h>

#include "CameraModels.h"
#include "SensorExposure.h"
#include "SensorImage.h"
#include "ThermalModel.h"

namespace outside::cooled {

// The firmware and sensor of a simulated cooled USB camera.
class UsbFirmware : public platform::usb::SimulatedDevice, public platform::usb::FrameSource {
public:
    UsbFirmware(std::uint32_t type, const UsbIdentity& identity);
    ~UsbFirmware() override;

    platform::usb::ControlResult control(const platform::usb::SetupPacket& setup, std::uint8_t* data) override;
    bool interruptOut(const std::uint8_t* data, std::size_t length) override;
    int interruptIn(std::uint8_t* data, std::size_t length) override;
    bool resetPort() override;
    std::vector<std::uint8_t> interfaceEndpoints() const override;

    std::size_t pendingHostReads() const { return stream.pendingReads(); }
    void beforeStreamReadQueued(std::function<void()> hook) { stream.setBeforeQueueingRead(std::move(hook)); }
    bool readsOutFrame() const { return streamer->readsOutFrame(); }
    bool isStreaming() const override;
    platform::usb::FrameJob takeFrame(std::vector<std::uint8_t>& frame) override;
    void beforeSending(std::vector<std::uint8_t>& frame, std::size_t from, std::size_t to) override;

    const std::uint32_t type;
    mutable std::mutex mutex;  // guards everything below
    std::array<std::uint8_t, 256> eeprom{};
    bool eepromReadsFail = false;
    std::vector<ReceivedRequest> received;
    std::map<std::uint16_t, std::uint32_t> registers;
    std::vector<std::uint8_t> settingBlock;  // the last 0xB5 block
    std::uint8_t family5Binning = 1;
    std::uint8_t family5Clock = 24;     // MHz (vendor request 0xD2)
    std::uint8_t family5Traffic = 100;  // 100 - vendor request 0xD3
    std::optional<Family5Block> family5Block;  // the last 0xD4 block
    double family4ClockMHz = 48;        // vendor request 0xC9
    std::uint32_t family4LongMs = 0;    // vendor request 0xC1
    bool deep = false;  // 16-bit samples
    std::uint8_t modeCode = 10;
    double exposureMs = 20.0;
    // Family 1: the shutter as its commands came. Each family's sensor runs exposureMs until
    // its exposure is first programmed.
    std::optional<Family1Shutter> family1Shutter;
    std::uint32_t exposureBits = 0;  // family A: the float being received
    int gain = 0;  // families whose gain is no register program
    bool streamOn = false;
    int armedFrames = 0;  // family 2: one frame per stream start
    bool sendingArmedFrame = false;
    Scene scene;
    double speedUp = 1.0;
    double slowestReadoutMs = 0;  // real time, whatever the speed-up
    int hotColumn = -1;
    int defectRow = -1;
    double defectLevel = 0;
    std::uint32_t framesSent = 0;
    ThermalModel thermal;
    bool coolerSwitchedOn = false;
    bool aliveZero = false;
    bool portResetFails = false;
    bool reinitialiseFails = false;
    int readFailures = 0;
    std::size_t bytesLostPerFrame = 0;
    int heldRequest = -1;  // the vendor request whose next host call waits at the camera
    std::vector<std::uint8_t> heldRequestData;  // its data; empty: any
    int heldCommand = -1;  // the same for an interrupt command
    bool holding = false;  // a host call waits
    bool frameHoldAsked = false;  // the next frame waits before its first bytes leave
    bool holdingFrame = false;  // a frame waits
    std::condition_variable holdReleased;

    // Caller holds mutex.
    StreamGeometry geometry() const;
    // The exposure the sensor runs, as it takes its programming (milliseconds).
    double exposure() const;
    // The gain (0 to 100) the sensor runs, as it takes its programming.
    int sensorGain() const;
    std::vector<std::uint16_t> idealImage(const StreamGeometry& geometry) const;

private:
    // Everything a frame is made from, taken under the lock so that the frame is made
    // without it: the host's requests are served while the sensor is read out.
    struct FrameRecipe {
        StreamGeometry geometry;
        qcam::FrameSize size;
        int pattern = 0;
        int family2Binning = 1;
        bool deep = false;
        std::uint8_t modeCode = 10;
        Exposure exposure;
        double brightness = 1.0;
        int hotColumn = -1;
        int defectRow = -1;
        double defectLevel = 0;
        bool operator==(const FrameRecipe& other) const;
    };

    // Holds the host's call while a test asks for it; false when the camera was unplugged
    // meanwhile (the call fails). Caller holds mutex (in `lock`).
    bool holdIfAsked(const platform::usb::SetupPacket& setup, const std::uint8_t* data,
                     std::unique_lock<std::mutex>& lock);
    // Raises `held` and waits until it is cleared, kLongestHold at most; caller holds mutex
    // (in `lock`).
    void holdUntilReleased(bool& held, std::unique_lock<std::mutex>& lock);
    platform::usb::ControlResult onVendorOut(const platform::usb::SetupPacket& setup, const std::uint8_t* data);
    platform::usb::ControlResult onVendorIn(const platform::usb::SetupPacket& setup, std::uint8_t* data);
    // Ends the readout when a request turned the stream off; `streamed`: it was on before.
    // Caller holds mutex.
    void endReadoutIfStopped(bool streamed);
    // Caller holds mutex.
    qcam::FrameSize outputSize() const;
    int family4Binning() const;
    std::optional<std::uint32_t> registerHeld(std::uint16_t address) const;
    Family4Readout family4Readout() const;
    Family5Readout family5Readout() const;
    FrameRecipe recipe() const;
    SensorImageRows sensorRows(const FrameRecipe& recipe) const;
    std::vector<std::uint16_t> idealImage(const FrameRecipe& recipe) const;
    // The streamer's thread: begins the frame of the recipe (its size, head, tail and end
    // marker), then makes its rows up to byte `end` in the byte order of the wire.
    void beginFrame(const FrameRecipe& recipe);
    void renderUpTo(std::size_t end);

    const bool winUsb;
    platform::usb::BulkInEndpoint& stream;
    // The streamer's last frame, made row by row as it is read out and sent again while
    // nothing it is made from changes; used by the streamer's thread only.
    FrameRecipe renderedRecipe;
    std::unique_ptr<std::uint8_t[]> renderedFrame;
    std::size_t renderedSize = 0;
    std::optional<SensorImageRows> renderedRows;
    std::vector<std::uint16_t> sensorRow;
    std::uint32_t rowsRendered = 0;
    std::unique_ptr<platform::usb::FrameStreamer> streamer;
};

}  // namespace outside::cooled
