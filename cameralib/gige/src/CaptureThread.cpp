#include "CaptureThread.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include <platform/Clock.h>

#include <yrgige/Protocol.h>

#include "Device.h"
#include "ImageProcessing.h"
#include "PacketAssembler.h"

namespace yrgige {

namespace {

constexpr uint32_t kReceiveStepMs = 50;
constexpr uint64_t kRateWindowMs = 2000;
constexpr int kTriggerCountWrap = 0x7FFFFFFE;

const uint8_t* gammaTable()
{
    static const auto table = [] {
        std::array<uint8_t, 256> built{};
        buildGammaTable(built.data());
        return built;
    }();
    return table.data();
}

BayerPhase phaseByMirror(int type, int mirror)
{
    static const BayerPhase type7[4] = {BayerPhase::RGGB, BayerPhase::GBRG, BayerPhase::GRBG, BayerPhase::BGGR};
    static const BayerPhase type5[4] = {BayerPhase::GRBG, BayerPhase::BGGR, BayerPhase::RGGB, BayerPhase::GBRG};
    const int m = mirror & 3;
    return type == 7 ? type7[m] : type5[m];
}

// Packets of these types go straight into the processed-image buffer.
bool writesProcessedDirectly(int type)
{
    return type == 2 || type == 4 || type == 8 || type == 15;
}

bool hasCaptureLoop(int type)
{
    return type != 3 && type != 6 && (type >= 1 && type <= 16) && type != 11 && type != 12;
}

void colourOrGrey(Device& device, BayerPhase phase)
{
    const int w = device.width;
    const int h = device.height;
    const uint8_t* source = device.reassembly.data();
    if (device.gamma.load() != 0 && device.gammaWork.resize(size_t(w) * h)) {
        applyTable(source, device.gammaWork.data(), size_t(w) * h, gammaTable());
        source = device.gammaWork.data();
    }
    if (device.colour.load() != 0 && w >= 3 && h >= 3)
        demosaic(source, device.processed.data(), w, h, phase);
    else
        greyToThree(source, device.processed.data(), w, h);
}

void handOverFrame(Device& device, uint8_t frameId)
{
    const size_t bytes = size_t(device.channels) * device.width * device.height;
    const auto copyForClient = [&] {
        std::lock_guard<std::mutex> lock(device.handOver.mutex);
        device.handOver.held = device.handOver.copy.resize(bytes);
        device.handOver.frameId = frameId;
        if (device.handOver.held)
            std::memcpy(device.handOver.copy.data(), device.processed.data(), bytes);
        ++device.handOver.serial;
        device.handOver.arrived.notify_all();
    };
    std::lock_guard<std::mutex> frameLock(device.frameLock);
    const bool snapshot = device.previewMode.load() == 0;
    if (snapshot) {
        copyForClient();
        const int count = device.triggerCount.load();
        device.triggerCount.store(count >= kTriggerCountWrap ? 0 : count + 1);
    }
    if (YR_FrameCallBack callback = device.callback.load()) {
        YR_FrameInfo info{device.processed.data(), device.width, device.height, device.channels, device.index};
        callback(&info);
    }
    if (!snapshot)
        copyForClient();
}

void reportLinkLoss(Device& device)
{
    if (YR_FrameCallBack callback = device.callback.load()) {
        YR_FrameInfo info{nullptr, device.width, device.height, device.channels, device.index};
        callback(&info);
    }
    std::lock_guard<std::mutex> lock(device.handOver.mutex);
    device.handOver.copy.release();
    device.handOver.held = false;
    ++device.handOver.serial;
    device.handOver.arrived.notify_all();
}

}  // namespace

void processFrame(Device& device)
{
    const int type = device.cameraType;
    const int mirror = device.mirrorMode.load();
    switch (type) {
    case 1:
        colourOrGrey(device, BayerPhase::BGGR);
        break;
    case 16:
        colourOrGrey(device, BayerPhase::GRBG);
        break;
    case 5:
    case 7:
    case 14:
        colourOrGrey(device, phaseByMirror(type, mirror));
        break;
    case 10:
    case 13:
        softwareMirror(device.reassembly.data(), device.processed.data(), device.width, device.height,
                       device.slots[0].value);
        break;
    case 9: {
        const int m = device.slots[0].value;
        softwareMirror(device.reassembly.data(), device.scratch.data(), device.width, device.height, m);
        const BayerPhase phase = m == 0 || m == 2 ? BayerPhase::RGGB : BayerPhase::GBRG;
        if (device.width >= 3 && device.height >= 3)
            demosaic(device.scratch.data(), device.processed.data(), device.width, device.height, phase);
        else
            greyToThree(device.scratch.data(), device.processed.data(), device.width, device.height);
        break;
    }
    default:
        break;
    }
}

CaptureThread::CaptureThread(Device& owner) : device(owner) {}

CaptureThread::~CaptureThread()
{
    stop();
}

bool CaptureThread::start()
{
    if (running && !stopRequested)
        return true;
    // The frame callback of a thread asked to end from inside it may still call operations.
    WithoutOperationsLock unlocked(device.operations);
    thread.join();
    stopRequested = false;
    pauseRequested = false;
    running = true;
    failed = false;
    ready = false;
    if (!thread.start([this] { run(); }, platform::ThreadPriority::Highest, [this] { endAfterFailure(); })) {
        running = false;
        return false;
    }
    // Frames that arrive from here on are the thread's: it has left the older ones behind.
    std::unique_lock<std::mutex> lock(pauseMutex);
    pauseChanged.wait(lock, [this] { return ready || !running; });
    return ready || !failed;
}

void CaptureThread::endAfterFailure()
{
    failed = true;
    device.reader.stopPumping();
    const auto ended = [this] {
        running = false;
        std::lock_guard<std::mutex> lock(pauseMutex);
        pauseChanged.notify_all();
    };
    try {
        reportLinkLoss(device);
    } catch (...) {
        ended();
        throw;
    }
    ended();
}

void CaptureThread::requestStop()
{
    stopRequested = true;
    std::lock_guard<std::mutex> lock(pauseMutex);
    pauseChanged.notify_all();
}

void CaptureThread::stop()
{
    requestStop();
    // The frame callback may call operations until the thread has ended.
    WithoutOperationsLock unlocked(device.operations);
    thread.join();
}

bool CaptureThread::pause()
{
    pauseRequested = true;
    WithoutOperationsLock unlocked(device.operations);
    std::unique_lock<std::mutex> lock(pauseMutex);
    pauseChanged.wait(lock, [this] { return paused || !running; });
    return paused;
}

void CaptureThread::resume()
{
    std::lock_guard<std::mutex> lock(pauseMutex);
    pauseRequested = false;
    pauseChanged.notify_all();
}

bool CaptureThread::holdWhilePaused(bool& configured)
{
    if (!pauseRequested)
        return !stopRequested;
    configured = false;  // the geometry and the buffers may change while the thread is held
    device.reader.stopPumping();
    {
        std::unique_lock<std::mutex> lock(pauseMutex);
        paused = true;
        pauseChanged.notify_all();
        pauseChanged.wait(lock, [this] { return !pauseRequested || stopRequested; });
        paused = false;
    }
    if (stopRequested)
        return false;
    device.reader.startPumping();
    return true;
}

bool CaptureThread::shouldLeaveFrame() const
{
    return stopRequested || pauseRequested;
}

// What the frame loop of one run of the thread carries from frame to frame.
struct FrameLoop {
    explicit FrameLoop(int cameraType) : type(cameraType) {}

    const int type;
    PacketAssembler assembler;
    PacketAssembler::Counters counters;
    uint8_t contrastTable[256] = {};
    float usedBrightness = -2.0F;
    float usedContrast = -2.0F;
    uint64_t windowStart = platform::monotonicMs();
    int framesInWindow = 0;
    bool configured = false;
    bool linkLost = false;
    std::deque<Frame> kept;  // frames a request read for this thread while it was away
    Frame keptFrame;
};

namespace {

// Points the assembler at the buffers of the current capture set-up (after a start or a
// pause) and rebuilds the brightness and contrast table when either changed.
void prepareFrame(Device& device, FrameLoop& loop)
{
    if (!loop.configured) {
        loop.kept.clear();
        uint8_t* target = writesProcessedDirectly(loop.type) ? device.processed.data() : device.reassembly.data();
        loop.assembler.configure(device.packets, device.payload, device.lastPacketBytes, target);
        loop.configured = true;
    }
    const float brightness = device.brightness.load();
    const float contrast = device.contrast.load();
    if (brightness != loop.usedBrightness || contrast != loop.usedContrast) {
        loop.usedBrightness = brightness;
        loop.usedContrast = contrast;
        buildContrastTable(brightness, contrast, loop.contrastTable);
        loop.assembler.setTable(isIdentityTable(loop.contrastTable) ? nullptr : loop.contrastTable);
    }
}

bool heartbeatLost(const Device& device)
{
    const uint64_t heartbeat = device.lastHeartbeatMs.load();
    return heartbeat != 0 && platform::monotonicMs() - heartbeat > kHeartbeatTimeoutMs;
}

// The next frame: one a request kept for the thread, else one from the link; false when
// none came within `waitMs`.
bool nextFrame(Device& device, FrameLoop& loop, ReceivedFrame& frame, bool& fromLink, uint32_t waitMs)
{
    fromLink = loop.kept.empty();  // kept frames were noted when they were read
    if (fromLink)
        return device.link->receive(frame, waitMs);
    loop.keptFrame = std::move(loop.kept.front());
    loop.kept.pop_front();
    frame = {loop.keptFrame.data(), loop.keptFrame.size()};
    return true;
}

void addPacketCounters(Device& device, PacketAssembler::Counters& counters)
{
    if (counters.packetsLost == 0 && counters.framesDamaged == 0 && counters.strayPackets == 0)
        return;
    device.packetsLost += counters.packetsLost;
    device.framesDamaged += counters.framesDamaged;
    device.strayPackets += counters.strayPackets;
    counters = {};
}

// An image packet goes to the assembler, a heartbeat is noted, a reply goes to the request
// that waits for it.
void takeFrame(Device& device, FrameLoop& loop, const ReceivedFrame& frame, bool fromLink)
{
    switch (frameKind(frame.data, frame.length)) {
    case FrameKind::ImagePacket:
        if (fromLink)
            device.reader.noteImagePacket(frame.data, frame.length);
        loop.assembler.accept(frame.data, frame.length, loop.counters);
        addPacketCounters(device, loop.counters);
        break;
    case FrameKind::Status: {
        uint16_t code = 0;
        if (statusCode(frame.data, frame.length, code) && code == protocol::kStatusHeartbeat)
            device.lastHeartbeatMs = std::max<uint64_t>(platform::monotonicMs(), 1);
        break;
    }
    case FrameKind::RegisterReply:
    case FrameKind::SensorReply:
        device.reader.post(frame.data, frame.length);
        break;
    case FrameKind::Other:
        break;
    }
}

// A frame counts in the rate window that it closes or that it opens.
void countFrame(Device& device, FrameLoop& loop)
{
    const uint64_t now = platform::monotonicMs();
    if (now - loop.windowStart > kRateWindowMs) {
        device.frameRate = double(loop.framesInWindow / 2);
        loop.windowStart = now;
        loop.framesInWindow = 0;
    }
    ++loop.framesInWindow;
    ++device.framesCompleted;
}

// Processes, hands over and counts the complete frame; requests read the link themselves
// meanwhile.
void deliverFrame(Device& device, FrameLoop& loop)
{
    device.reader.leave();
    processFrame(device);
    handOverFrame(device, loop.assembler.frameId());
    loop.assembler.nextFrame();
    countFrame(device, loop);
    if (loop.type == 5 || loop.type == 7)
        platform::sleepMs(1);
    device.reader.comeBack(loop.kept);
}

}  // namespace

bool CaptureThread::takeOverLink()
{
    if (!hasCaptureLoop(device.cameraType)) {
        std::lock_guard<std::mutex> lock(pauseMutex);
        running = false;
        pauseChanged.notify_all();
        return false;
    }
    device.reader.startPumping();
    // Frames that waited in the adapter's buffer while nobody read belong to earlier settings.
    ReceivedFrame stale;
    for (int drained = 0; drained < 5 * device.packets + 64 && device.link->receive(stale, 0); ++drained) {
    }
    std::lock_guard<std::mutex> lock(pauseMutex);
    ready = true;
    pauseChanged.notify_all();
    return true;
}

void CaptureThread::assembleFrame(FrameLoop& loop)
{
    while (!loop.assembler.frameComplete() && !shouldLeaveFrame()) {
        // The heartbeat is judged lost only once nothing waits to be read: a thread held up (a
        // client's callback, a loaded machine) finds the heartbeats that came meanwhile there.
        const bool overdue = heartbeatLost(device);
        ReceivedFrame frame;
        bool fromLink = false;
        if (!nextFrame(device, loop, frame, fromLink, overdue ? 0 : kReceiveStepMs)) {
            if (overdue) {
                loop.linkLost = true;
                return;
            }
            continue;
        }
        // A switch of preview or snapshot operation made while this frame was awaited
        // applies to it already.
        if (device.restartPacketNumbering.exchange(false))
            loop.assembler.restartNumbering();
        takeFrame(device, loop, frame, fromLink);
    }
}

void CaptureThread::run()
{
    pthread_setname_np(pthread_self(), "gige-capture");
    markCaptureThread();
    if (!takeOverLink())
        return;
    FrameLoop loop(device.cameraType);
    while (!loop.linkLost && holdWhilePaused(loop.configured)) {
        prepareFrame(device, loop);
        assembleFrame(loop);
        if (!loop.linkLost && loop.assembler.frameComplete())
            deliverFrame(device, loop);
    }
    device.reader.stopPumping();
    if (loop.linkLost)
        reportLinkLoss(device);
    running = false;
    std::lock_guard<std::mutex> lock(pauseMutex);
    pauseChanged.notify_all();
}

}  // namespace yrgige
