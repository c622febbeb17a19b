#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <outside/cooled/Scene.h>
#include <outside/cooled/SimulatedUsbCamera.h>
#include <qCam/ModelTables.h>

#include "ThermalModel.h"

namespace outside::cooled {

// The firmware of a simulated GigE cooled camera: a receiver thread answers requests and
// stream control, a streamer thread sends frames as data packets.
class GigEFirmware {
public:
    GigEFirmware(std::uint32_t type, std::string typeString);
    ~GigEFirmware();

    void start(int packetSocket);
    void stop();

    const std::uint32_t type;
    const std::string typeString;

    mutable std::mutex mutex;  // guards everything below
    std::array<std::uint8_t, 256> eeprom{};
    std::vector<std::vector<std::uint8_t>> requests;
    std::vector<std::uint16_t> etherTypes;
    std::map<std::uint16_t, std::uint32_t> registers;
    Scene scene;
    double speedUp = 1.0;
    std::uint32_t firstPacketNumber = 0;
    std::vector<std::uint32_t> lostPackets;
    std::vector<std::uint32_t> duplicatedPackets;
    std::uint32_t replyDelayMs = 0;
    std::uint32_t framesSent = 0;
    std::uint32_t resendsAnswered = 0;
    ThermalModel thermal;

    // Caller holds mutex.
    StreamGeometry geometry(bool singleFrame) const;
    std::vector<std::uint16_t> idealImage(const StreamGeometry& geometry) const;

private:
    void receive();
    void stream();
    void handle(const std::uint8_t* frame, std::size_t length);
    void answer(const std::vector<std::uint8_t>& request);  // caller holds mutex
    void sendFrame(std::uint16_t etherType, const std::uint8_t* payload, std::size_t length, std::size_t frameLength);
    void sendPacket(std::uint32_t index);  // of the frame in `rawFrame`; caller holds mutex
    qcam::FrameSize outputSize() const;    // caller holds mutex
    std::vector<std::uint8_t> renderFrame(bool singleFrame) const;  // caller holds mutex

    int socket = -1;
    std::array<std::uint8_t, 6> hostAddress{};
    std::uint8_t binning = 1;
    bool deep = false;
    double exposureMs = 20.0;
    int gain = 0;
    bool live = false;
    int armedFrames = 0;
    std::uint32_t nextNumber = 0;  // of the next data packet
    std::vector<std::uint8_t> rawFrame;  // the frame last sent, for resends
    std::uint32_t rawFrameFirstNumber = 0;
    bool stopping = false;
    std::condition_variable changed;
    std::thread receiver;
    std::thread streamer;
};

}  // namespace outside::cooled
