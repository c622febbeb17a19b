#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <outside/cooled/Scene.h>
#include <outside/cooled/SimulatedGigECamera.h>
#include <outside/cooled/SimulatedUsbCamera.h>
#include <qCam/ModelTables.h>

#include "ThermalModel.h"

namespace outside::cooled {

// The firmware of a simulated GigE cooled camera: a receiver thread answers requests and
// stream control, a streamer thread sends frames as data packets. The streamer renders
// without the lock, so requests are answered while a frame is made, as a camera's control
// path runs beside its readout.
class GigEFirmware {
public:
    GigEFirmware(std::uint32_t type, std::string typeString);
    ~GigEFirmware();

    void start(int packetSocket);
    void stop();
    // Caller holds mutex. The camera goes off for `off`, then comes back with its power-on
    // settings, not streaming.
    void restart(std::chrono::milliseconds off);
    bool isOn() const;  // caller holds mutex

    const std::uint32_t type;
    const std::string typeString;

    mutable std::mutex mutex;  // guards everything below
    std::array<std::uint8_t, 256> eeprom{};
    std::vector<std::vector<std::uint8_t>> requests;
    std::vector<std::uint16_t> etherTypes;
    std::map<std::uint16_t, std::uint32_t> registers;
    Scene scene;
    int mosaic = 0;  // 0: the model table's
    double speedUp = 1.0;
    std::optional<std::chrono::microseconds> framePause;  // after each frame; empty: the exposure's
    std::uint32_t streamRate = 0;  // Mbit/s at most; 0: a gigabit
    std::uint32_t firstPacketNumber = 0;
    std::vector<std::uint32_t> lostPackets;
    std::vector<std::uint32_t> lostAfterReset;  // by every stream reset, for its first frame
    std::uint32_t packetsWithheld = 0;
    std::vector<std::uint32_t> duplicatedPackets;
    bool frameLost = false;  // every packet of the next frame
    int armsToLose = 0;
    int armsLost = 0;
    // After the host stops or resets the stream, the frame on its way is sent on this long.
    std::chrono::milliseconds sendingPastStop{0};
    bool renumberPending = false;  // at the next frame, by itself
    std::uint32_t replyDelayMs = 0;
    std::uint32_t framesSent = 0;
    // The pauses inside single frames since they were last taken.
    std::vector<SimulatedGigECamera::StreamerPause> singleFramePauses;
    std::uint32_t resendsAnswered = 0;
    std::vector<std::chrono::steady_clock::time_point> resendRequestTimes;
    // Since the last restart: the camera's first answer, and the frames it had sent by then;
    // when it finished sending its first frame (the wire may have lost some of its packets).
    std::optional<SimulatedGigECamera::FirstAnswer> firstAnswer;
    std::optional<std::chrono::steady_clock::time_point> firstFrameSent;
    struct RestartOnRequest {
        std::uint8_t code;
        std::chrono::milliseconds off;
    };
    std::optional<RestartOnRequest> restartOnRequest;
    ThermalModel thermal;

    // Caller holds mutex.
    StreamGeometry geometry(bool singleFrame) const;
    std::uint32_t nextPacketNumber() const { return nextNumber; }
    std::vector<std::uint16_t> idealImage(const StreamGeometry& geometry) const;
    int mosaicPattern() const;
    // The exposure (milliseconds) and gain (0 to 100) the sensor runs, as it takes its
    // programming.
    double exposure() const;
    int sensorGain() const;

private:
    // What one frame is made of, taken under the lock.
    struct RenderSettings {
        StreamGeometry geometry;
        int mosaic = 0;
        Scene scene;
        double exposureMs = 0;
        int gain = 0;
        bool operator==(const RenderSettings& other) const;
    };
    struct SentFrame {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        std::uint32_t firstNumber = 0;  // of its packet 0
    };

    void powerOn();  // caller holds mutex
    void receive();
    void stream();
    void handle(const std::uint8_t* frame, std::size_t length);
    void answer(const std::vector<std::uint8_t>& request);  // caller holds mutex
    void sendFrame(std::uint16_t etherType, const std::uint8_t* payload, std::size_t length, std::size_t frameLength);
    void endStream();                                              // caller holds mutex
    void sendPacket(const SentFrame& frame, std::uint32_t index);  // caller holds mutex
    // The data packets sent that still wait on this machine to leave the socket, counted
    // generously: the socket counts their buffers' whole size.
    std::uint32_t packetsWaiting() const;
    // Sends the packets of `frame` in bursts, releasing the lock between them; false when the
    // host stopped or reset the stream meanwhile (the rest is not sent, or only for
    // sendingPastStop) or on stop().
    bool sendPackets(std::unique_lock<std::mutex>& lock, const SentFrame& frame, bool singleFrame);
    std::chrono::duration<double, std::micro> pauseAfterFrame() const;  // caller holds mutex
    qcam::FrameSize outputSize() const;                             // caller holds mutex
    int registerBinning() const;                                    // caller holds mutex
    RenderSettings renderSettings(bool singleFrame) const;          // caller holds mutex
    std::shared_ptr<const std::vector<std::uint8_t>> rendered(const RenderSettings& settings);  // streamer only

    int socket = -1;
    std::array<std::uint8_t, 6> hostAddress{};
    std::uint8_t binning = 1;
    bool deep = false;
    double exposureMs = 20.0;  // until the exposure is first programmed
    int gain = 0;              // types whose gain is no register program
    bool live = false;
    int armedFrames = 0;
    std::uint32_t nextNumber = 0;  // of the next data packet
    // Grows when the host stops or resets the stream: a frame on its way is not finished.
    std::uint64_t streamGeneration = 0;
    // The frame being sent, or the last one sent since the stream started: a resend request
    // names a packet of this frame.
    SentFrame current;
    bool stopping = false;
    bool restarted = false;
    std::chrono::steady_clock::time_point offUntil{};
    // The streamer's last render, reused while nothing it depends on changes.
    RenderSettings renderedSettings;
    std::shared_ptr<const std::vector<std::uint8_t>> renderedFrame;
    std::condition_variable changed;
    std::thread receiver;
    std::thread streamer;
};

}  // namespace outside::cooled
