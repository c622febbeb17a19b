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
    ready = false;
    if (!thread.start([this] { run(); }, platform::ThreadPriority::Highest)) {
        running = false;
        return false;
    }
    // Frames that arrive from here on are the thread's: it has left the older ones behind.
    std::unique_lock<std::mutex> lock(pauseMutex);
    pauseChanged.wait(lock, [this] { return ready || !running; });
    return true;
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

void CaptureThread::run()
{
    pthread_setname_np(pthread_self(), "gige-capture");
    markCaptureThread();
    Device& d = device;
    const int type = d.cameraType;
    if (!hasCaptureLoop(type)) {
        std::lock_guard<std::mutex> lock(pauseMutex);
        running = false;
        pauseChanged.notify_all();
        return;
    }
    d.reader.startPumping();
    // Frames that waited in the adapter's buffer while nobody read belong to earlier settings.
    ReceivedFrame stale;
    for (int drained = 0; drained < 5 * d.packets + 64 && d.link->receive(stale, 0); ++drained) {
    }
    {
        std::lock_guard<std::mutex> lock(pauseMutex);
        ready = true;
        pauseChanged.notify_all();
    }

    PacketAssembler assembler;
    PacketAssembler::Counters counters;
    uint8_t contrastTable[256];
    float usedBrightness = -2.0F;
    float usedContrast = -2.0F;
    uint64_t windowStart = platform::monotonicMs();
    int framesInWindow = 0;
    bool configured = false;
    bool linkLost = false;
    std::deque<Frame> kept;  // frames a request read for this thread while it was away
    Frame keptFrame;

    while (!linkLost && holdWhilePaused(configured)) {
        if (!configured) {
            kept.clear();
            uint8_t* target = writesProcessedDirectly(type) ? d.processed.data() : d.reassembly.data();
            assembler.configure(d.packets, d.payload, d.lastPacketBytes, target);
            configured = true;
        }
        const float brightness = d.brightness.load();
        const float contrast = d.contrast.load();
        if (brightness != usedBrightness || contrast != usedContrast) {
            usedBrightness = brightness;
            usedContrast = contrast;
            buildContrastTable(brightness, contrast, contrastTable);
            assembler.setTable(isIdentityTable(contrastTable) ? nullptr : contrastTable);
        }

        while (!assembler.frameComplete() && !shouldLeaveFrame()) {
            const uint64_t heartbeat = d.lastHeartbeatMs.load();
            if (heartbeat != 0 && platform::monotonicMs() - heartbeat > kHeartbeatTimeoutMs) {
                linkLost = true;
                break;
            }
            ReceivedFrame frame;
            const bool fromLink = kept.empty();  // kept frames were noted when they were read
            if (!fromLink) {
                keptFrame = std::move(kept.front());
                kept.pop_front();
                frame = {keptFrame.data(), keptFrame.size()};
            } else if (!d.link->receive(frame, kReceiveStepMs)) {
                continue;
            }
            // A switch of preview or snapshot operation made while this frame was awaited
            // applies to it already.
            if (d.restartPacketNumbering.exchange(false))
                assembler.restartNumbering();
            switch (frameKind(frame.data, frame.length)) {
            case FrameKind::ImagePacket:
                if (fromLink)
                    d.reader.noteImagePacket(frame.data, frame.length);
                assembler.accept(frame.data, frame.length, counters);
                if (counters.packetsLost != 0 || counters.framesDamaged != 0 || counters.strayPackets != 0) {
                    d.packetsLost += counters.packetsLost;
                    d.framesDamaged += counters.framesDamaged;
                    d.strayPackets += counters.strayPackets;
                    counters = {};
                }
                break;
            case FrameKind::Status: {
                uint16_t code = 0;
                if (statusCode(frame.data, frame.length, code) && code == protocol::kStatusHeartbeat)
                    d.lastHeartbeatMs = std::max<uint64_t>(platform::monotonicMs(), 1);
                break;
            }
            case FrameKind::RegisterReply:
            case FrameKind::SensorReply:
                d.reader.post(frame.data, frame.length);
                break;
            case FrameKind::Other:
                break;
            }
        }
        if (linkLost)
            break;
        if (!assembler.frameComplete())
            continue;

        // Requests read the link themselves while the frame is processed and handed over.
        d.reader.leave();
        processFrame(d);
        handOverFrame(d, assembler.frameId());
        assembler.nextFrame();

        const uint64_t now = platform::monotonicMs();
        if (now - windowStart > kRateWindowMs) {
            d.frameRate = double(framesInWindow / 2);
            windowStart = now;
            framesInWindow = 0;
        }
        ++framesInWindow;
        ++d.framesCompleted;
        if (type == 5 || type == 7)
            platform::sleepMs(1);
        d.reader.comeBack(kept);
    }
    d.reader.stopPumping();
    if (linkLost)
        reportLinkLoss(d);
    running = false;
    std::lock_guard<std::mutex> lock(pauseMutex);
    pauseChanged.notify_all();
}

}  // namespace yrgige
