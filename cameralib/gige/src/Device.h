#pragma once

// The state the library keeps per device index, and the table of ten.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <yrgige/Link.h>
#include <yrgige/YRGigE_WP.h>

#include "WireFrames.h"

namespace yrgige {

class CaptureThread;

// One slot of the sensor register table: a register number and its 16-bit value.
struct SensorSlot {
    uint8_t reg = 0;
    uint16_t value = 0;
};
inline constexpr int kSensorSlots = 23;

struct GainBlock {
    int32_t enable = 0, autoGain = 0, maximum = 0, minimum = 0;
    int32_t gain[5] = {};
};

struct ExposureBlock {
    int32_t enable = 0, autoExposure = 0, maximum = 0, minimum = 0, value = 0;
};

// The one reader of a link. While the capture thread runs it is the reader and hands the
// reply frames it reads to a mailbox, from which a request waiting for its reply takes
// them; otherwise the waiting request reads the link itself.
class LinkReader {
public:
    // Forgets replies that came before a request is sent.
    void clearReplies();
    // Waits for a frame that `accepts` takes (frames it refuses are dropped) within
    // timeoutMs, measured on the platform clock. `anyFrame` takes any frame at all.
    bool await(Link* link, const std::function<bool(const uint8_t*, size_t)>& accepts, uint32_t timeoutMs,
               Frame& frame);
    // The capture thread takes over reading (waiting for a direct reader to finish) or gives it back.
    void startPumping();
    void stopPumping();
    // A reply the capture thread read.
    void post(const uint8_t* data, size_t length);

private:
    std::mutex mutex;  // guards pumping, directReader, mailbox
    std::condition_variable changed;
    bool pumping = false;
    bool directReader = false;
    std::deque<Frame> mailbox;
};

// A frame copied for the client (YR_GetFrameBuffer) and the event that announces it.
struct FrameHandOver {
    std::mutex mutex;  // guards everything below
    std::condition_variable arrived;
    std::vector<uint8_t> copy;
    bool held = false;        // a copy exists
    uint64_t serial = 0;      // counts hand-overs and the link-loss signal
};

struct Device {
    explicit Device(int deviceIndex);
    ~Device();

    const int index;
    // Serialises the client's operations on this device (the capture thread never takes it).
    std::recursive_mutex operations;

    // Adapter
    std::unique_ptr<Link> link;
    bool hasRecord = false;
    std::string adapterName;   // capture name
    std::string description;
    MacAddress mac{};
    LinkReader reader;

    // Identity and life cycle
    int cameraType = 0;
    std::string model;
    uint16_t chipVersion = 0;
    bool opened = false;
    bool captureInitialised = false;
    std::atomic<bool> capturing{false};

    // Frame geometry
    int width = 0, height = 0, channels = 0;
    int packets = 0;          // per frame
    int payload = 1024;       // bytes per image packet
    int lastPacketBytes = 0;  // 0 when the frame is a multiple of the payload

    std::array<SensorSlot, kSensorSlots> slots{};

    // Image state (read by the capture thread at every frame)
    std::atomic<int> mirrorMode{0};
    std::atomic<int> colour{0};
    std::atomic<int> gamma{0};
    std::atomic<float> brightness{0.0F};
    std::atomic<float> contrast{0.0F};
    std::atomic<bool> rawDataType{false};
    int roiX = 0, roiY = 0, roiWidth = 0, roiHeight = 0;
    int resolutionMode = 0;

    // Parameter blocks
    YR_Range blackLevelRange{0, 0};
    GainBlock gain;
    ExposureBlock exposure;
    YR_SnapInfo snap{};
    std::atomic<int> previewMode{0};  // the mode record
    int previewTrigger = 0;
    bool trigger3 = false;
    int language = 0;
    std::string parameterDirectory;

    // Buffers of the capture set-up (the capture thread uses them while it runs)
    std::vector<uint8_t> reassembly;
    std::vector<uint8_t> processed;
    std::vector<uint8_t> scratch;    // software mirror before demosaicing
    std::vector<uint8_t> gammaWork;
    bool buffersReady = false;  // set by the capture set-up, cleared when the buffers are freed

    FrameHandOver handOver;
    std::mutex frameLock;  // held around the hand-over of a finished frame and the callback
    std::atomic<YR_FrameCallBack> callback{nullptr};

    std::unique_ptr<CaptureThread> captureThread;
    int suspendFlags = 0;

    // Counters
    std::atomic<int> framesCompleted{0};
    std::atomic<int> packetsLost{0};
    std::atomic<int> framesDamaged{0};
    std::atomic<int> strayPackets{0};  // packets of older frames and repeats, dropped
    std::atomic<int> triggerCount{0};
    std::atomic<double> frameRate{0.0};
    std::atomic<uint64_t> lastHeartbeatMs{0};  // 0 while none has been seen
    std::atomic<bool> restartPacketNumbering{false};
};

// The device of an index, or null for an index outside 0 to 9.
Device* deviceAt(int index);

// Locks the device's operations; evaluates to the device (or returns `failure`).
#define YRGIGE_DEVICE(index, failure)                          \
    Device* devicePointer = deviceAt(index);                   \
    if (devicePointer == nullptr)                              \
        return failure;                                        \
    Device& device = *devicePointer;                           \
    std::lock_guard<std::recursive_mutex> operationsLock(device.operations)

}  // namespace yrgige
