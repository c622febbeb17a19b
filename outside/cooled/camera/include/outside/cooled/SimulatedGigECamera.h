#pragma once

// A simulated cooled camera on raw Ethernet: it answers qGigE's request frames, takes its
// stream-control frames, and sends its raw frames as numbered 4096-byte data packets,
// serving the wire behind a packet socket (the far end of a veth pair in the tests).

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <outside/cooled/Scene.h>
#include <outside/cooled/SimulatedUsbCamera.h>

namespace outside::cooled {

class GigEFirmware;

class SimulatedGigECamera {
public:
    // A camera of a GigE type code ("Tolv-1" for 0x60100, ...); its EEPROM as the USB
    // cameras' (signed, layout 16). False from isKnown() for other types.
    explicit SimulatedGigECamera(std::uint32_t type);
    ~SimulatedGigECamera();  // stops
    SimulatedGigECamera(const SimulatedGigECamera&) = delete;
    SimulatedGigECamera& operator=(const SimulatedGigECamera&) = delete;

    bool isKnown() const;
    std::uint32_t type() const { return cameraType; }
    std::string typeString() const;

    // Serves the wire behind a raw packet socket bound to its interface (AF_PACKET) until
    // stop(); the camera owns the descriptor from then on.
    void start(int packetSocket);
    void stop();

    // The payloads (opcode first) of the request frames received, and the ether types of
    // every frame received, in order.
    std::vector<std::vector<std::uint8_t>> requests() const;
    std::vector<std::uint16_t> etherTypes() const;
    void clearReceived();
    std::uint32_t registerValue(std::uint16_t reg) const;

    void setScene(const Scene& scene);
    // A sensor under a colour mosaic of the library's pattern code (10 to 40), where the
    // type's model table names none; 0: the model table's.
    void setMosaic(int pattern);
    void setSpeedUp(double factor);
    // After each frame it sends, the camera pauses this long before the next (it exposes the
    // next frame while it reads this one out), whatever its exposure; empty, as until set: it
    // pauses for its exposure, or its readout when that is longer, sped up as set.
    void setFramePause(std::optional<std::chrono::microseconds> pause);
    // The rate its data packets leave at, at most (0, as until set: a gigabit per second), as
    // a camera's packet delay sets it: a lower rate leaves a busy host time to take them.
    void setStreamRate(std::uint32_t megabitsPerSecond);
    // The number of the first data packet after each stream reset (numbers wrap at 2^32).
    void setFirstPacketNumber(std::uint32_t number);
    // The packets of the next frame with these indexes are not sent (they are when asked
    // again with a resend request).
    void losePackets(const std::vector<std::uint32_t>& indexes);
    // The packets with these indexes of the first frame after every stream reset are not
    // sent (an empty list: every packet is).
    void losePacketsAfterEachReset(const std::vector<std::uint32_t>& indexes);
    // Packets not sent as losePackets or losePacketsAfterEachReset asked.
    std::uint32_t packetsWithheld() const;
    // A silence between two packets of a single frame, much longer than the streamer's
    // pauses between its bursts: the machine's load held the streamer, or the packets it had
    // sent, off that long.
    struct StreamerPause {
        // The index of the first packet it held back: the one sent after it, or an earlier
        // one that still waited on the machine to reach the host.
        std::uint32_t before = 0;
        std::chrono::milliseconds length{};
    };
    // The pauses inside single frames since the last call, in the order they came.
    std::vector<StreamerPause> takeSingleFramePauses();
    // The number the next data packet carries.
    std::uint32_t nextPacketNumber() const;
    // The packets of the next frame with these indexes are sent twice.
    void duplicatePackets(const std::vector<std::uint32_t>& indexes);
    // No packet of the next frame is sent.
    void loseNextFrame();
    // The next `count` arm frames (0x8889, 0x888A) are not taken; armsLost() counts those that
    // were not.
    void loseArms(int count);
    int armsLost() const;
    // After the host stops or resets the stream, the frame on its way goes on for this long.
    void keepSendingPastStop(std::chrono::milliseconds time);
    // At its next frame the camera numbers its packets from its first number again, by itself.
    void renumberAtNextFrame();
    // Requests are answered this late (0: at once).
    void delayReplies(std::uint32_t milliseconds);
    // The camera is switched off for `off` and on again on its address (power cycled, or its
    // port reset): meanwhile it sends and answers nothing, and it comes back with the settings
    // it has at power-on (window, binning, depth, exposure, gain), not streaming, and knowing
    // no host until one sends it a frame.
    void restart(std::chrono::milliseconds off);
    // The next request whose first byte is `code` restarts the camera as it arrives, as
    // restart(off) does: the request is lost with the settings.
    void restartOnRequest(std::uint8_t code, std::chrono::milliseconds off);
    bool isOn() const;
    struct FirstAnswer {
        std::chrono::steady_clock::time_point at;
        std::uint32_t framesSent = 0;  // by then
    };
    // The camera's first answer to a request since its last restart; empty until it gave one.
    std::optional<FirstAnswer> firstAnswerSinceRestart() const;
    // When the camera finished sending its first frame since its last restart (packets the
    // wire lost, as losePackets asks, count as sent); empty until it has.
    std::optional<std::chrono::steady_clock::time_point> firstFrameSinceRestart() const;
    void writeEeprom(std::uint16_t address, const std::vector<std::uint8_t>& bytes);

    StreamGeometry geometry() const;
    std::vector<std::uint16_t> idealImage() const;
    // The exposure (milliseconds) and gain (0 to 100) the camera runs, as it decoded its
    // programming; the gain is -1 while its gain registers hold a code that no gain of its
    // type writes (the sensor then amplifies nothing).
    double exposureMs() const;
    int gain() const;
    std::uint32_t framesSent() const;
    std::uint32_t resendsAnswered() const;
    // When each resend request came, in order.
    std::vector<std::chrono::steady_clock::time_point> resendRequestTimes() const;
    double sensorTemperature() const;
    std::uint8_t coolerDrive() const;

private:
    const std::uint32_t cameraType;
    std::unique_ptr<GigEFirmware> firmware;
};

}  // namespace outside::cooled
