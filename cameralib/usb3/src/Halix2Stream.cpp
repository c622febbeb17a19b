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

void releaseDriver(CameraContext& context)
{
    context.frameReady.set();
    context.rawDone.set();
    context.processedReady.set();
    context.processedDone.set();
}

// The grab thread of a camera's context, which outlives the thread: a close stops it first.
void grabFrames(CameraEntry* entry, CameraContext& context)
{
    StreamingThreadMark mark(entry);
    HalixFrameInfo info{};
    while (context.playing) {
        context.frameReady.wait();
        if (!context.playing)
            break;
        uint8_t* raw = context.rawData;
        TqcamFrameHeader* header = context.header;
        if (!raw || !header) {
            // Released at once, so that a driver that called without data does not wait.
            context.rawDone.set();
            continue;
        }
        info = frameInfoOf(*header, 1);
        context.processedReady.reset();
        context.processFlag = false;
        const uint64_t size = frameSize(header->width, header->height);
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
        context.rawData = nullptr;
        context.processedData = nullptr;
        context.header = nullptr;
        (context.processFlag ? context.processedDone : context.rawDone).set();
    }
}

int driverFrameCallback(void* owner, int kind, uint8_t* data, TqcamFrameHeader* header)
{
    auto* entry = static_cast<CameraEntry*>(owner);
    CameraContext* context = entry->context.get();
    if (!context || !context->playing || !context->callbackMode)
        return 0;
    if (kind == TQCAM_CALLBACK_RAW) {
        context->rawData = data;
        context->header = header;
        context->frameReady.set();
        context->rawDone.wait();
        return context->processFlag ? 1 : 0;
    }
    if (kind == TQCAM_CALLBACK_PROCESSED) {
        context->processedData = data;
        context->header = header;
        context->processedReady.set();
        context->processedDone.wait();
    }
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
        releaseDriver(*context);
    }
    // From inside its own frame callback the grab thread is only told to end.
    if (onStreamingThreadOf(&entry))
        return;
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
    if (!raw || raw != context->rawData.load()) {
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraISP: RAW buffer is invalid, CamID:%d\r\n", cameraId);
        return nullptr;
    }
    if (!context->processFlag) {
        context->processFlag = true;
        context->rawDone.set();
        context->processedReady.wait();
    }
    // A stop released the driver, whose frame is gone.
    if (!context->playing) {
        TQ_LOG(kLogApi, kLogWarn, "Halix2_CameraISP: Device is stopped, CamID:%d\r\n", cameraId);
        return nullptr;
    }
    uint8_t* processed = context->processedData;
    TqcamFrameHeader* header = context->header;
    if (!processed || !header)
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
            context.frameReady.reset();
            context.rawDone.reset();
            context.processedReady.reset();
            context.processedDone.reset();
            CameraContext* started = &context;
            if (!context.grabThread.start([entry, started] { grabFrames(entry, *started); })) {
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
