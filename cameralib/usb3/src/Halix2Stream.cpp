// New-model streaming: the driver's frame callback, the grab thread with its hand-shake,
// CameraISP, play, stop, pause, hold and restart.

#include <cinttypes>

#include "Halix2Internal.h"
#include "Library.h"

namespace vantri {

namespace {

constexpr uint32_t kStopWaitMs = 2000;

// Media types by sample class (rows 0 8-bit, 1 10-bit, 2 12-bit, 3 16-bit) and frame-header
// pattern (0 mono, 1 BG, 2 GR, 3 GB, 4 RG).
constexpr int kFormats[4][5] = {{3, 14, 11, 13, 12}, {5, 18, 15, 17, 16}, {7, 22, 19, 21, 20}, {10, 35, 32, 34, 33}};

uint64_t frameSize(int width, int height)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 | static_cast<uint32_t>(height);
}

uint64_t frameSizeOf(const SizeRecord& record)
{
    return frameSize(record.get<int32_t>(tqcam::imagesize::kWidth), record.get<int32_t>(tqcam::imagesize::kHeight));
}

using Stage = FrameHandOff::Stage;
using HandOffLock = std::unique_lock<std::mutex>;

// Opened before a grab thread starts, which closes it when it ends.
void openHandOff(FrameHandOff& handOff, bool open)
{
    std::lock_guard<std::mutex> guard(handOff.mutex);
    handOff.open = open;
    handOff.stage = Stage::Empty;
    handOff.rawData = nullptr;
    handOff.processedData = nullptr;
    handOff.header = nullptr;
}

// Wakes the waits of the hand-off after `playing` changed.
void wakeHandOff(FrameHandOff& handOff)
{
    std::lock_guard<std::mutex> guard(handOff.mutex);
    handOff.changed.notify_all();
}

bool takenByGrabThread(Stage stage)
{
    return stage == Stage::RawTaken || stage == Stage::ProcessedWanted || stage == Stage::ProcessedOffered;
}

// Gives the driver back a frame the grab thread took, unless it was given back already.
void releaseFrame(FrameHandOff& handOff, uint64_t frame)
{
    std::lock_guard<std::mutex> guard(handOff.mutex);
    if (handOff.frame != frame || !takenByGrabThread(handOff.stage))
        return;
    handOff.stage = Stage::Empty;
    handOff.rawData = nullptr;
    handOff.processedData = nullptr;
    handOff.header = nullptr;
    handOff.changed.notify_all();
}

uint64_t frameInHand(FrameHandOff& handOff)
{
    std::lock_guard<std::mutex> guard(handOff.mutex);
    return handOff.frame;
}

// One frame on the grab thread: the caller's callback, or CameraISP for a capture.
void handleFrame(CameraEntry* entry, CameraContext& context, uint8_t* raw, const TqcamFrameHeader& header)
{
    HalixFrameInfo info = frameInfoOf(header, 1);
    const uint64_t size = frameSize(header.width, header.height);
    if (context.captureFlag) {
        // Under the lock, as the caller's callback: a stop waits until the driver's
        // processed frame has been taken.
        if (size == context.captureFrameSize) {
            platform::CriticalSectionLock guard(context.lock);
            if (context.playing)
                Halix2_CameraISP(entry->id, raw, &info);
        }
    } else if (size == context.previewFrameSize) {
        // A stop that got the lock first ends the stream before any further callback.
        platform::CriticalSectionLock guard(context.lock);
        if (context.playing && !context.sizeChange && context.callback) {
            FrameCallbackMark inside;
            context.inCallback = true;
            context.callback(entry->id, raw, &info);
            context.inCallback = false;
        }
    }
}

// The grab thread of a camera's context, which outlives the thread: a close stops it first.
void grabFrames(CameraEntry* entry, CameraContext& context)
{
    StreamingThreadMark mark(entry);
    FrameHandOff& handOff = context.handOff;
    for (;;) {
        uint8_t* raw = nullptr;
        TqcamFrameHeader* header = nullptr;
        uint64_t frame = 0;
        {
            HandOffLock lock(handOff.mutex);
            handOff.changed.wait(lock, [&] { return !context.playing || handOff.stage == Stage::RawOffered; });
            if (!context.playing)
                break;
            handOff.stage = Stage::RawTaken;
            raw = handOff.rawData;
            header = handOff.header;
            frame = handOff.frame;
        }
        handleFrame(entry, context, raw, *header);
        releaseFrame(handOff, frame);
    }
    // A frame offered and not taken goes back to the driver.
    std::lock_guard<std::mutex> guard(handOff.mutex);
    handOff.open = false;
    handOff.changed.notify_all();
}

// The driver's raw frame, in hand until the grab thread is done with it; 1 when CameraISP
// asked for the driver's processed frame.
int offerRawFrame(CameraContext& context, uint8_t* data, TqcamFrameHeader* header)
{
    FrameHandOff& handOff = context.handOff;
    HandOffLock lock(handOff.mutex);
    if (!handOff.open || !context.playing)
        return 0;
    const uint64_t frame = ++handOff.frame;
    handOff.stage = Stage::RawOffered;
    handOff.rawData = data;
    handOff.processedData = nullptr;
    handOff.header = header;
    handOff.changed.notify_all();
    handOff.changed.wait(lock, [&] {
        return !handOff.open || handOff.stage == Stage::Empty || handOff.stage == Stage::ProcessedWanted;
    });
    if (handOff.stage == Stage::ProcessedWanted)
        return 1;
    if (handOff.frame == frame && handOff.stage == Stage::RawOffered) {
        handOff.stage = Stage::Empty;
        handOff.rawData = nullptr;
        handOff.header = nullptr;
    }
    return 0;
}

// The driver's processed frame of the raw frame CameraISP holds, in hand until the grab
// thread is done with the frame.
void offerProcessedFrame(CameraContext& context, uint8_t* data, TqcamFrameHeader* header)
{
    FrameHandOff& handOff = context.handOff;
    HandOffLock lock(handOff.mutex);
    if (!handOff.open || handOff.stage != Stage::ProcessedWanted)
        return;
    handOff.stage = Stage::ProcessedOffered;
    handOff.processedData = data;
    handOff.header = header;
    handOff.changed.notify_all();
    handOff.changed.wait(lock, [&] { return !handOff.open || handOff.stage != Stage::ProcessedOffered; });
}

int driverFrameCallback(void* owner, int kind, uint8_t* data, TqcamFrameHeader* header)
{
    auto* entry = static_cast<CameraEntry*>(owner);
    CameraContext* context = entry->context.get();
    // A driver that calls without data is answered at once.
    if (!context || !context->playing || !context->callbackMode || !data || !header)
        return 0;
    if (kind == TQCAM_CALLBACK_RAW)
        return offerRawFrame(*context, data, header);
    if (kind == TQCAM_CALLBACK_PROCESSED)
        offerProcessedFrame(*context, data, header);
    return 0;
}

}  // namespace

void CameraContext::noteFrameSizes()
{
    previewFrameSize = frameSizeOf(previewSize);
    captureFrameSize = frameSizeOf(captureSize);
}

int formatOfPlane(int sampleClass, int pattern)
{
    const int row = sampleClass == TQCAM_CLASS_8 ? 0 : sampleClass == TQCAM_CLASS_10 ? 1 : sampleClass == TQCAM_CLASS_12 ? 2
                  : sampleClass == TQCAM_CLASS_16 ? 3 : -1;
    if (row == 0 && pattern == TQCAM_RGB)
        return HALIX_RGB24_PROCESSED;
    if (row < 0 || pattern < 0 || pattern > 4)
        return HALIX_MONO8;
    return kFormats[row][pattern];
}

HalixFrameInfo frameInfoOf(const TqcamFrameHeader& header, int plane)
{
    const TqcamPlane& source = plane == 1 ? header.plane1 : header.plane2;
    HalixFrameInfo info{};
    info.word[HALIX_FRAME_FORMAT] = formatOfPlane(source.sampleClass, source.pattern);
    info.word[HALIX_FRAME_BYTES] = source.byteCount;
    info.word[HALIX_FRAME_HEIGHT] = header.height;
    info.word[HALIX_FRAME_WIDTH] = header.width;
    info.word[6] = plane == 1 ? (header.flags >> 2) & 1 : 0;
    info.word[7] = plane == 1 ? (header.flags >> 3) & 1 : 0;
    info.word[HALIX_FRAME_FLAG] = header.flags & 1;
    info.word[9] = 1;
    info.word[HALIX_FRAME_VALUE] = header.frameValue;
    info.word[HALIX_FRAME_TIME_LOW] = static_cast<int32_t>(header.timeStamp);
    info.word[HALIX_FRAME_TIME_HIGH] = static_cast<int32_t>(header.timeStamp >> 32);
    return info;
}

void registerFrameCallbacks(CameraEntry& entry)
{
    entry.device->ops->setFrameCallback(entry.device, &entry, TQCAM_CALLBACK_RAW, driverFrameCallback);
    entry.device->ops->setFrameCallback(entry.device, &entry, TQCAM_CALLBACK_PROCESSED, driverFrameCallback);
}

void stopCamera(CameraEntry& entry)
{
    CameraContext* context = entry.context.get();
    if (!context)
        return;
    if (!context->callbackMode) {
        context->playing = false;
        return;
    }
    {
        platform::CriticalSectionLock guard(context->lock);
        context->playing = false;
        wakeHandOff(context->handOff);
    }
    // From inside its own frame callback the grab thread is only told to end, and the frame
    // in hand goes back to the driver, which a stop of the device waits for: the grab
    // thread no longer reads its header, and CameraISP refuses it.
    if (onStreamingThreadOf(&entry)) {
        releaseFrame(context->handOff, frameInHand(context->handOff));
        return;
    }
    while (context->grabThread.join(kStopWaitMs) == platform::WaitResult::TimedOut)
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraStop: WaitForSingleObject failed, LastError:%d, ID:%d\r\n", 258, entry.id);
}

}  // namespace vantri

using namespace vantri;

unsigned char* vantri::halix2::CameraISP(int cameraId, unsigned char* raw, HalixFrameInfo* info)
{
    API2_ENTRY("Halix2_CameraISP: CamID:%d\r\n", cameraId);
    CameraEntry* entry = runtime().enumerator.find(cameraId);
    if (!entry) {
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraISP: No device found, CamID:%d\r\n", cameraId);
        return nullptr;
    }
    // Only the grab thread holds a frame; there the callback in progress keeps the context.
    if (!onStreamingThreadOf(entry)) {
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraISP: RAW buffer is invalid, CamID:%d\r\n", cameraId);
        return nullptr;
    }
    CameraContext* context = entry->context.get();
    if (!context) {
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraISP: Device may be not opened, CamID:%d\r\n", cameraId);
        return nullptr;
    }
    FrameHandOff& handOff = context->handOff;
    HandOffLock lock(handOff.mutex);
    if (!raw || raw != handOff.rawData || !takenByGrabThread(handOff.stage)) {
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraISP: RAW buffer is invalid, CamID:%d\r\n", cameraId);
        return nullptr;
    }
    if (handOff.stage == Stage::RawTaken && context->playing) {
        const uint64_t frame = handOff.frame;
        handOff.stage = Stage::ProcessedWanted;
        handOff.changed.notify_all();
        handOff.changed.wait(lock, [&] { return handOff.frame != frame || handOff.stage != Stage::ProcessedWanted; });
    }
    // A stop released the driver, whose frame is gone.
    if (!context->playing) {
        TQ_LOG(kLogApi, kLogWarn, "Halix2_CameraISP: Device is stopped, CamID:%d\r\n", cameraId);
        return nullptr;
    }
    uint8_t* processed = handOff.processedData;
    TqcamFrameHeader* header = handOff.header;
    if (handOff.stage != Stage::ProcessedOffered || !processed || !header)
        return nullptr;
    if (info)
        *info = frameInfoOf(*header, 1);
    return processed;
}

int vantri::halix2::CameraPlay(int cameraId)
{
    API2_ENTRY("Halix2_CameraPlay: CamID:%d\r\n", cameraId);
    CameraEntry* entry = findEntry(cameraId);
    if (!entry)
        return -1100;
    StreamControl control(entry->streamLock, entry);
    {
        // A grab thread told to end from inside its callback is joined first, outside the
        // entry's lock, which its callback may still want.
        CameraContext* stopped = nullptr;
        {
            HALIX2_ENTRY(cameraId);
            CameraContext& context = guard.context();
            if (context.callbackMode && !context.playing && context.grabThread.isStarted() && !onStreamingThreadOf(entry))
                stopped = &context;
        }
        if (stopped)
            stopped->grabThread.join();
    }
    int result = 1;
    {
        HALIX2_ENTRY(cameraId);
        CameraContext& context = guard.context();
        TqcamDevice* device = guard.device();
        if (context.playing) {
            uint8_t paused = 0;
            result = device->ops->getParam(device, tqcam::kPause, &paused, nullptr);
            if (result != 1)
                return result;
            if (paused == 0)
                return 2;
            uint8_t resume = 0;
            return device->ops->setParam(device, tqcam::kPause, &resume, nullptr);
        }
        context.playing = true;
        // Called from inside the callback after a stop there, the running grab thread goes on.
        if (context.callbackMode && !context.grabThread.isStarted()) {
            openHandOff(context.handOff, true);
            CameraContext* started = &context;
            // A grab thread that fails on its way ends the stream as a stop does: the driver's
            // callback that waits on it returns, and the frame it held goes back to the driver.
            const auto failed = [started] {
                {
                    platform::CriticalSectionLock lock(started->lock);
                    started->playing = false;
                    wakeHandOff(started->handOff);
                }
                releaseFrame(started->handOff, frameInHand(started->handOff));
            };
            if (!context.grabThread.start([entry, started] { grabFrames(entry, *started); },
                                          platform::ThreadPriority::Normal, failed)) {
                openHandOff(context.handOff, false);
                context.playing = false;
                TQ_LOG(kLogApi, kLogError, "Halix2_CameraPlay: Create thread failed, LastError:%d\r\n", 0);
                return -1;
            }
        }
        result = device->ops->start(device);
        if (result == 1)
            return 1;
    }
    // The thread is stopped outside the entry's lock; the stream lock keeps the context.
    stopCamera(*entry);
    return result;
}

int vantri::halix2::CameraStop(int cameraId)
{
    API2_ENTRY("Halix2_CameraStop: CamID:%d\r\n", cameraId);
    CameraEntry* entry = findEntry(cameraId);
    if (!entry)
        return -1100;
    // Held until the stop is done, so that a close on another thread waits for it.
    StreamControl control(entry->streamLock, entry);
    {
        // Without device or context: -1100.
        HALIX2_ENTRY(cameraId);
    }
    stopCamera(*entry);
    HALIX2_ENTRY(cameraId);
    guard.device()->ops->stop(guard.device());
    return 1;
}

int vantri::halix2::CameraPause(int cameraId)
{
    API2_ENTRY("Halix2_CameraPause: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    if (!guard.context().playing)
        return 0;
    uint8_t paused = 1;
    return guard.device()->ops->setParam(guard.device(), tqcam::kPause, &paused, nullptr);
}

int vantri::halix2::CameraHold(int cameraId, int type)
{
    API2_ENTRY("Halix2_CameraHold: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX2_ENTRY(cameraId);
    return guard.device()->ops->setParam(guard.device(), tqcam::kHold, nullptr, nullptr);
}

int vantri::halix2::CameraRestart(int cameraId, int type)
{
    API2_ENTRY("Halix2_CameraRestart: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX2_ENTRY(cameraId);
    return guard.device()->ops->setParam(guard.device(), tqcam::kRestart, nullptr, nullptr);
}
