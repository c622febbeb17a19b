#pragma once

// A simulated cooled camera on USB, behind qCyUsb or qWinUsb as its type says: plugged
// into the in-process USB bus, it answers the vendor requests and interrupt commands of
// its family, keeps an EEPROM and a register file, streams raw frames of a known scene in
// the framing its programming asks for, and cools its sensor on a thermal model that runs
// on the platform clock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <outside/cooled/Scene.h>

namespace outside::cooled {

class UsbFirmware;

// One request as the camera received it.
struct ReceivedRequest {
    enum class Kind { VendorOut, VendorIn, Interrupt };
    Kind kind;
    std::uint8_t request;  // the vendor request, or the interrupt command's first byte
    std::uint16_t value;
    std::uint16_t index;
    std::vector<std::uint8_t> data;  // what the host sent (the whole command for Interrupt)
};

// The geometry of the raw frames the camera sends at its current programming.
struct StreamGeometry {
    std::uint32_t width = 0;   // samples per raw row
    std::uint32_t height = 0;  // raw rows
    std::uint32_t bytesPerSample = 1;
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
};

class SimulatedUsbCamera {
public:
    // A camera of the type code; the EEPROM is signed, layout version 16, with the model
    // and colour bytes of the type, base gain 0xFF (none) and no fine-tune or defect
    // columns. False from isKnown() for a type that no USB camera has.
    SimulatedUsbCamera(std::uint32_t type, int index);
    ~SimulatedUsbCamera();  // unplugs
    SimulatedUsbCamera(const SimulatedUsbCamera&) = delete;
    SimulatedUsbCamera& operator=(const SimulatedUsbCamera&) = delete;

    bool isKnown() const;
    std::uint32_t type() const { return cameraType; }
    std::string deviceName() const;  // "cooled-<type in hex>-<index>"
    bool onWinUsb() const;

    void plug();
    void unplug();
    bool isPlugged() const;

    // EEPROM (256 bytes).
    std::uint8_t eepromByte(std::uint16_t address) const;
    void writeEeprom(std::uint16_t address, const std::vector<std::uint8_t>& bytes);
    void failEepromReads(bool fail);

    // What the camera received, in order; register values as its requests left them.
    std::vector<ReceivedRequest> requests() const;
    void clearRequests();
    std::uint32_t registerValue(std::uint16_t reg) const;
    bool hasRegister(std::uint16_t reg) const;

    // Streaming.
    void setScene(const Scene& scene);
    // Frames come this many times faster than their exposure and readout take.
    void setSpeedUp(double factor);
    // Each frame's readout takes at least this long in real time, whatever the speed-up, its
    // bytes spread over it: a slow camera that keeps sending (0: no such floor).
    void setSlowestReadout(double milliseconds);
    // The depth family 4 streams at, which its programming does not carry.
    void setFamily4Depth16(bool deep);
    // A raw column that always reads full scale (a hot column of the sensor).
    void setHotColumn(int column);
    // A raw row that reads `level` of full scale across (a line defect of the sensor); -1:
    // none.
    void setLineDefect(int row, double level);
    StreamGeometry geometry() const;
    std::uint32_t framesSent() const;
    // Reads the host has queued on the stream and that wait for data.
    std::size_t pendingHostReads() const;
    // Runs `hook` on the host's thread whenever it is about to queue a stream read (an empty
    // function: none).
    void beforeStreamReadQueued(std::function<void()> hook);
    // The exposure (milliseconds) and gain (0 to 100) the camera runs, as it decoded its
    // programming; the gain is -1 while its gain registers hold a code that no gain of its
    // type writes (the sensor then amplifies nothing).
    double exposureMs() const;
    int gain() const;
    // The raw image of the next frame before its transport quirks: one sample per raw
    // pixel, row after row (what the library recovers before its crop).
    std::vector<std::uint16_t> idealImage() const;

    // Cooling: the sensor's temperature follows the cooler drive toward its equilibrium.
    double sensorTemperature() const;
    std::uint8_t coolerDrive() const;
    bool coolerOn() const;

    // Faults.
    void answerAliveZero(bool zero);          // the communication test answers 0
    void failPortReset(bool fail);
    void failReinitialise(bool fail);
    void failNextReads(int count);            // stream reads that fail with an I/O error
    // Every frame loses this many bytes from its middle on the way to the host (0: none): the
    // camera keeps sending, and no frame arrives whole.
    void loseDataOfEveryFrame(std::size_t bytes);
    // The host's next call of this vendor request waits at the camera, as a busy device
    // holds a control transfer, until releaseHeldRequest() (a minute at most; unplugging
    // releases it too, and the call then fails: the camera never takes it). holdsRequest(): a
    // host call waits now. With `carrying`, only a call whose data are those bytes waits.
    void holdNextVendorRequest(std::uint8_t request, std::vector<std::uint8_t> carrying = {});
    // The same for the host's next interrupt command with this first byte.
    void holdNextInterruptCommand(std::uint8_t command);
    bool holdsRequest() const;
    void releaseHeldRequest();
    // Lets the held call go on and holds the host's next call of this vendor request, with
    // nothing between.
    void releaseHeldRequestAndHoldNext(std::uint8_t request, std::vector<std::uint8_t> carrying = {});
    // The camera's next frame waits after the camera found its stream on and before the
    // frame's first bytes leave, as a readout held up there, until releaseHeldFrame() (a
    // minute at most; unplugging releases it too). holdsFrame(): a frame waits now.
    void holdNextFrame();
    bool holdsFrame() const;
    void releaseHeldFrame();
    // Lets the held frame leave and holds the one after it, with nothing between: the stream
    // goes on one frame at a time.
    void releaseHeldFrameAndHoldNext();
    // A frame's readout is under way (it has not ended, whole or given up at a stop).
    bool readsOutFrame() const;

private:
    const std::uint32_t cameraType;
    const int deviceIndex;
    std::shared_ptr<UsbFirmware> firmware;
    bool plugged = false;
};

// Plugs in the cameras a setting lists: "<type in hex>:<indexes>;..." such as
// "40100:0;31200:0,1;10300:0". Unknown types, indexes outside 0..7 and malformed entries
// are skipped with a log line. The caller owns the cameras.
std::vector<std::unique_ptr<SimulatedUsbCamera>> plugUsbCamerasFromSetting(const std::string& setting);

}  // namespace outside::cooled
