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

void releaseDriver(CameraContext& context)
{
    context.frameReady.set();
    context.rawDone.set();
    context.processedReady.set();
    context.processedDone.set();
}

void grabFrames(CameraEntry* entry)
{
    CameraContext& context = *entry->context;
    context.grabThreadId = std::this_thread::get_id();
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
        const int width = header->width;
        const int height = header->height;
        if (context.captureFlag) {
            // Under the lock, as the caller's callback: a stop waits until the driver's
            // processed frame has been taken.
            if (width == context.captureSize.get<int32_t>(tqcam::imagesize::kWidth) &&
                height == context.captureSize.get<int32_t>(tqcam::imagesize::kHeight)) {
                platform::CriticalSectionLock guard(context.lock);
                if (context.playing)
                    Halix2_CameraISP(entry->id, raw, &info);
            }
        } else if (width == context.previewSize.get<int32_t>(tqcam::imagesize::kWidth) &&
                   height == context.previewSize.get<int32_t>(tqcam::imagesize::kHeight)) {
            platform::CriticalSectionLock guard(context.lock);
            if (!context.sizeChange && context.callback) {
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
    context.grabThreadId = std::thread::id();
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
    if (context->grabThreadId.load() == std::this_thread::get_id())
        return;
    while (context->grabThread.join(kStopWaitMs) == platform::WaitResult::TimedOut)
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraStop: WaitForSingleObject failed, LastError:%d, ID:%d\r\n", 258, entry.id);
}

}  // namespace vantri

using namespace vantri;

VANTRI_API unsigned char* Halix2_CameraISP(int cameraId, unsigned char* raw, HalixFrameInfo* info)
{
    API2_ENTRY("Halix2_CameraISP: CamID:%d\r\n", cameraId);
    CameraEntry* entry = runtime().enumerator.find(cameraId);
    if (!entry) {
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraISP: No device found, CamID:%d\r\n", cameraId);
        return nullptr;
    }
    CameraContext* context = entry->context.get();
    if (!context) {
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraISP: Device may be not opened, CamID:%d\r\n", cameraId);
        return nullptr;
    }
    // Only the frame in hand, on the grab thread that holds it.
    if (!raw || raw != context->rawData.load() || context->grabThreadId.load() != std::this_thread::get_id()) {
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

VANTRI_API int Halix2_CameraPlay(int cameraId)
{
    API2_ENTRY("Halix2_CameraPlay: CamID:%d\r\n", cameraId);
    {
        // A grab thread told to end from inside its callback is joined first, outside the
        // entry's lock, which its callback may still want.
        CameraContext* stopped = nullptr;
        {
            HALIX2_ENTRY(cameraId);
            CameraContext& context = guard.context();
            if (context.callbackMode && !context.playing && context.grabThread.isStarted() &&
                context.grabThreadId.load() != std::this_thread::get_id())
                stopped = &context;
        }
        if (stopped)
            stopped->grabThread.join();
    }
    HALIX2_ENTRY(cameraId);
    CameraContext& context = guard.context();
    TqcamDevice* device = guard.device();
    if (context.playing) {
        uint8_t paused = 0;
        const int result = device->ops->getParam(device, tqcam::kPause, &paused, nullptr);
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
        CameraEntry* entry = &guard.entry();
        if (!context.grabThread.start([entry] { grabFrames(entry); })) {
            context.playing = false;
            TQ_LOG(kLogApi, kLogError, "Halix2_CameraPlay: Create thread failed, LastError:%d\r\n", 0);
            return -1;
        }
    }
    const int result = device->ops->start(device);
    if (result != 1)
        stopCamera(guard.entry());
    return result;
}

VANTRI_API int Halix2_CameraStop(int cameraId)
{
    API2_ENTRY("Halix2_CameraStop: CamID:%d\r\n", cameraId);
    CameraEntry* entry = nullptr;
    {
        HALIX2_ENTRY(cameraId);
        entry = &guard.entry();
    }
    stopCamera(*entry);
    HALIX2_ENTRY(cameraId);
    guard.device()->ops->stop(guard.device());
    return 1;
}

VANTRI_API int Halix2_CameraPause(int cameraId)
{
    API2_ENTRY("Halix2_CameraPause: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    if (!guard.context().playing)
        return 0;
    uint8_t paused = 1;
    return guard.device()->ops->setParam(guard.device(), tqcam::kPause, &paused, nullptr);
}

VANTRI_API int Halix2_CameraHold(int cameraId, int type)
{
    API2_ENTRY("Halix2_CameraHold: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX2_ENTRY(cameraId);
    return guard.device()->ops->setParam(guard.device(), tqcam::kHold, nullptr, nullptr);
}

VANTRI_API int Halix2_CameraRestart(int cameraId, int type)
{
    API2_ENTRY("Halix2_CameraRestart: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX2_ENTRY(cameraId);
    return guard.device()->ops->setParam(guard.device(), tqcam::kRestart, nullptr, nullptr);
}
