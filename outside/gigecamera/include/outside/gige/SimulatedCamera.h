#pragma once

// A simulated GigE camera on the far end of a link: answers register reads and writes and
// sensor accesses in every access form, logs every request, sends a heartbeat, and streams
// raw frames of the scene (Scene.h) through the window the library programmed, in free run
// or one batch per software trigger. Faults can be injected into the frames it sends and
// the replies it gives.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <yrgige/Link.h>

#include <outside/gige/Export.h>
#include <outside/gige/Scene.h>

namespace outside::gige {

class OUTSIDE_GIGE_EXPORT SimulatedCamera {
public:
    // The frame faults, applied to the next frame sent.
    struct FrameFaults {
        std::set<int> drop;            // packet numbers not sent
        std::set<int> duplicate;       // packet numbers sent twice
        std::set<int> otherFrameId;    // packet numbers sent with another frame id
        std::map<int, int> shorten;    // packet number -> payload bytes sent
        bool lastBeforePrevious = false;  // packet N goes out before packet N - 1
        std::set<int> afterTheNext;    // packet numbers sent after the packet that follows them
    };

    struct Settings {
        std::string model = "JX472DK";  // one of the models; decides the sensor
        std::string reportedModel;      // the text of register 0x4000 when it differs
        uint16_t chipVersion = 0;       // sensor register 0 when not 0 (else the model's own)
        uint16_t firmwareHigh = 0x0002;  // firmware words of register 0x5A0E
        uint16_t firmwareLow = 0x010C;
        double framesPerSecond = 10.0;
        uint32_t heartbeatMs = 500;
        bool frameCounter = true;  // the frame number shows in the scene
        std::string factorySerial = "FS-0001";
        std::string userNumber;
        uint32_t maxFrameRate = 15;
        double colourCast[3] = {1.0, 1.0, 1.0};  // red, green, blue response of the sensor
        // The exposure under which the sensor at unit gain renders the scene at its own levels
        // (a longer one brighter in proportion); the sensor starts at it.
        double unitExposureMs = 80.0;
        uint32_t packetGapMicros = 0;  // pause between two image packets of a frame
        // Faults of frame after frame, from the first frame on, over and over (faults injected
        // with injectFrameFaults go first).
        std::vector<FrameFaults> faultCycle;
    };

    // One write the sensor received, in any access form: the register (a 16-bit register or
    // address, or an 8-bit register) and its value.
    struct SensorWrite {
        enum class Form { Register8, Register16, Single16, Address16 };
        Form form;
        uint16_t reg;
        uint16_t value;
        bool operator==(const SensorWrite& other) const
        {
            return form == other.form && reg == other.reg && value == other.value;
        }
    };

    SimulatedCamera(std::shared_ptr<yrgige::Link> link, Settings settings);
    ~SimulatedCamera();
    SimulatedCamera(const SimulatedCamera&) = delete;
    SimulatedCamera& operator=(const SimulatedCamera&) = delete;

    // Every request frame received, in order, and the sensor writes among them.
    std::vector<std::vector<uint8_t>> requests() const;
    std::vector<SensorWrite> sensorWrites() const;
    // Camera-register writes, as (address, value) in order.
    std::vector<std::pair<uint16_t, uint32_t>> registerWrites() const;
    void clearLog();

    uint16_t sensorRegister(uint16_t reg) const;   // in the sensor's own access form
    uint32_t cameraRegister(uint16_t address) const;
    std::string textRegisters(uint16_t address) const;  // 32 bytes of text from address

    // The layout and bytes of the frame most recently sent, and the frame count.
    RawLayout currentLayout() const;
    std::vector<uint8_t> lastRawFrame() const;
    int framesSent() const;
    // Replies sent so far (each counted once it is on the wire).
    int repliesSent() const;
    // Heartbeats sent so far (each counted once it is on the wire).
    int heartbeatsSent() const;

    // Faults
    void setHeartbeats(bool on);
    void injectFrameFaults(const FrameFaults& faults);
    void ignoreRequests(int count);        // no reply to the next `count` requests
    void delayReplies(uint32_t milliseconds);
    void sendStrayReplies();               // an unasked "ZY" and "ZZZZ" right away
    void setFramesPerSecond(double rate);

private:
    void serveRequests();
    void stream();
    void beat();
    void handle(const uint8_t* frame, size_t length);
    void handleSensorAccess(const uint8_t* frame, size_t length, const uint8_t* requester);
    void reply(const std::vector<uint8_t>& frame);
    void sendFrame(bool inFreeRun);
    bool stillInFreeRun() const;
    void sendHeartbeat();
    RawLayout layoutLocked() const;
    bool streamingLocked() const;

    struct Sensor;
    const std::shared_ptr<yrgige::Link> link;
    const Settings settings;

    std::mutex frameInTransit;  // held by the streaming thread while it sends a frame's first packet
    mutable std::mutex mutex;  // guards everything below but the thread flags
    std::unique_ptr<Sensor> sensor;
    std::map<uint16_t, uint32_t> registers;
    std::array<uint8_t, 4 * 24> texts{};  // registers 0x4000 to 0x4017
    std::vector<std::vector<uint8_t>> requestLog;
    std::vector<SensorWrite> sensorLog;
    std::vector<std::pair<uint16_t, uint32_t>> registerLog;
    bool freeRun = true;
    int pendingTriggerFrames = 0;
    uint32_t imageCount = 1;
    uint8_t frameId = 0;
    int frameNumber = 0;
    int replies = 0;
    size_t faultCycleStep = 0;
    std::vector<uint8_t> lastFrame;
    std::vector<FrameFaults> pendingFaults;
    int silentRequests = 0;
    uint32_t replyDelayMs = 0;

    double framesPerSecond;
    std::array<uint8_t, 6> hostAddress{};

    // The streaming thread's own: the still scene at every sensor pixel (made with the first
    // frame) and the frame last rendered.
    std::vector<Rgb> scene;
    RawLayout renderedLayout;
    std::vector<uint8_t> rendered;

    std::atomic<bool> heartbeats{true};
    std::atomic<int> heartbeatCount{0};
    std::atomic<bool> running{true};
    std::thread requestServer;
    std::thread streamer;
    std::thread heartbeat;
};

// The models a simulated camera can be.
OUTSIDE_GIGE_EXPORT std::vector<std::string> simulatedModels();

}  // namespace outside::gige
