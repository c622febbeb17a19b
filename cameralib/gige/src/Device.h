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
#include <thread>
#include <vector>

#include <yrgige/Link.h>
#include <yrgige/YRGigE_WP.h>

#include "ByteBuffer.h"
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
// reply frames it reads to a mailbox, from which a request waiting for its reply takes them.
// While the capture thread is away from the link (processing a frame, in the frame callback)
// and whenever no capture thread runs, a waiting request reads the link itself; what it
// reads for the capture thread meanwhile is kept for it.
class LinkReader {
public:
    // Forgets replies that came before a request is sent.
    void clearReplies();
    // Waits for a frame that `accepts` takes (frames it refuses are dropped, or kept for the
    // capture thread) within timeoutMs, measured on the platform clock.
    bool await(Link* link, const std::function<bool(const uint8_t*, size_t)>& accepts, uint32_t timeoutMs,
               Frame& frame);
    // The capture thread takes over reading (waiting for a direct reader to finish) or gives it back.
    void startPumping();
    void stopPumping();
    // The capture thread leaves the link for a while, and comes back to it: the frames read
    // for it meanwhile move into `kept`.
    void leave();
    void comeBack(std::deque<Frame>& kept);
    // A reply the capture thread read.
    void post(const uint8_t* data, size_t length);
    // Notes the frame id of an image packet read from the link; the newest so noted (-1
    // before any).
    void noteImagePacket(const uint8_t* data, size_t length);
    int newestFrameIdRead() const { return newestFrameId; }

private:
    bool mayReadDirectly() const { return (!pumping || away) && !directReader; }

    std::mutex mutex;  // guards pumping, away, directReader, mailbox, keptForCapture
    std::condition_variable changed;
    bool pumping = false;
    bool away = false;
    bool directReader = false;
    std::deque<Frame> mailbox;
    std::deque<Frame> keptForCapture;
    std::atomic<int> newestFrameId{-1};
};

// The lock of a device's operations: recursive, and its holder can let go of it entirely
// while it waits for the capture thread (whose frame callback may call the device's
// operations), taking it back as deep as it held it.
class OperationsLock {
public:
    void lock();
    void unlock();
    // Lets go of every level the calling thread holds; the number of levels.
    int releaseAll();
    void retake(int levels);

private:
    std::mutex mutex;  // guards owner and depth
    std::condition_variable released;
    std::thread::id owner;
    int depth = 0;
};

// Lets go of the calling thread's hold of the operations lock for the life of the object.
class WithoutOperationsLock {
public:
    explicit WithoutOperationsLock(OperationsLock& lock) : lock(lock), levels(lock.releaseAll()) {}
    ~WithoutOperationsLock() { lock.retake(levels); }
    WithoutOperationsLock(const WithoutOperationsLock&) = delete;
    WithoutOperationsLock& operator=(const WithoutOperationsLock&) = delete;

private:
    OperationsLock& lock;
    const int levels;
};

// A frame copied for the client (YR_GetFrameBuffer) and the event that announces it.
struct FrameHandOver {
    std::mutex mutex;  // guards everything below
    std::condition_variable arrived;
    ByteBuffer copy;
    bool held = false;        // a copy exists
    uint64_t serial = 0;      // counts hand-overs and the link-loss signal
    int frameId = -1;         // the camera's id of the frame copied
};

// What the library learns of and sets for the camera on a device's adapter. An adapter
// opened anew may hold another camera, so opening starts from these values (only the camera
// type stays, for a camera whose model matches no entry).
struct CameraState {
    // Identity
    std::string model;
    uint16_t chipVersion = 0;

    // Frame geometry
    int width = 0, height = 0, channels = 0;
    int packets = 0;          // per frame
    int payload = 1024;       // bytes per image packet
    int lastPacketBytes = 0;  // 0 when the frame is a multiple of the payload
    int roiX = 0, roiY = 0, roiWidth = 0, roiHeight = 0;
    int resolutionMode = 0;

    std::array<SensorSlot, kSensorSlots> slots{};
    // The value slot k holds.
    uint16_t& slot(int k) { return slots[size_t(k)].value; }

    // Parameter blocks
    YR_Range blackLevelRange{0, 0};
    GainBlock gain;
    ExposureBlock exposure;
    YR_SnapInfo snap{};
    int previewTrigger = 0;
    bool trigger3 = false;
    int language = 0;
    std::string parameterDirectory;
};

struct Device : CameraState {
    explicit Device(int deviceIndex);
    ~Device();

    const int index;
    // Serialises the operations that start, hold, stop, release or rebuild capture; never
    // taken on a capture thread. Taken before `operations`.
    std::recursive_mutex lifecycle;
    // Serialises the client's operations on this device; the capture thread takes it only
    // in the frame callback, through the operations the callback calls.
    OperationsLock operations;

    // Adapter
    std::unique_ptr<Link> link;
    bool hasRecord = false;
    std::string adapterName;   // capture name
    std::string description;
    MacAddress mac{};
    LinkReader reader;

    // Identity and life cycle
    int cameraType = 0;
    bool opened = false;
    bool captureInitialised = false;
    std::atomic<bool> capturing{false};

    // Image state and the mode record (read by the capture thread at every frame)
    std::atomic<int> mirrorMode{0};
    std::atomic<int> colour{0};
    std::atomic<int> gamma{0};
    std::atomic<float> brightness{0.0F};
    std::atomic<float> contrast{0.0F};
    std::atomic<bool> rawDataType{false};
    std::atomic<int> previewMode{0};

    // Buffers of the capture set-up (the capture thread uses them while it runs)
    ByteBuffer reassembly;
    ByteBuffer processed;
    ByteBuffer scratch;    // software mirror before demosaicing
    ByteBuffer gammaWork;  // the capture thread's own, allocated when gamma is on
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

// Forgets the camera the device held: its state (but its type) and the image settings
// return to those of a device never opened. Only while no capture thread runs.
void forgetCamera(Device& device);

// The device of an index, or null for an index outside 0 to 9.
Device* deviceAt(int index);

// Locks the device's operations; evaluates to the device (or returns `failure`).
#define YRGIGE_DEVICE(index, failure)                          \
    Device* devicePointer = deviceAt(index);                   \
    if (devicePointer == nullptr)                              \
        return failure;                                        \
    Device& device = *devicePointer;                           \
    std::lock_guard<OperationsLock> operationsLock(device.operations)

// True on the capture thread of any device, where the frame callback runs.
bool onCaptureThread();
void markCaptureThread();

// For an operation that starts, holds, stops, releases or rebuilds capture, or waits for
// frames: refused (`refused`, with a log line naming `name`) on a capture thread, where it
// would wait for the thread it runs on; otherwise locks the device's life cycle and its
// operations and evaluates to the device (or returns `failure` for an index outside 0 to 9).
#define YRGIGE_LIFECYCLE(name, index, failure, refused)                     \
    Device* devicePointer = deviceAt(index);                                \
    if (devicePointer == nullptr)                                           \
        return failure;                                                     \
    if (refusedOnCaptureThread(name))                                       \
        return refused;                                                     \
    Device& device = *devicePointer;                                        \
    std::lock_guard<std::recursive_mutex> lifecycleLock(device.lifecycle);  \
    std::lock_guard<OperationsLock> operationsLock(device.operations)

// True (after a log line) on a capture thread.
bool refusedOnCaptureThread(const char* name);

}  // namespace yrgige
