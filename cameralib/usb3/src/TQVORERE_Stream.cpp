// CTQVORERE streaming: play, stop, pause, restart and trigger, the image threads of
// callback and buffer mode, the monitor thread and the frame rates.

#include <algorithm>
#include <cstring>
#include <exception>
#include <ios>
#include <new>

#include <platform/Clock.h>
#include <platform/DiskSpace.h>
#include <platform/MessageBox.h>

#include "DebugLog.h"
#include "StreamingThread.h"
#include "TQVORERE.h"

namespace vantri {

namespace {

// Runs one image thread per camera that fetches frames from the logic device, plus a monitor loop
// that measures rates and watches disk space. In callback mode ThreadImageProcess hands the
// device's frame to the client's callback; in buffer mode ThreadImageProcessEx processes it into a
// slot of mainSet and publishes it. The control methods steer the thread through state, runFlag
// and restartRequest, which it tests between steps. frameLock covers callbacks and the
// newest-frame pointers, stateLock the restart request and rawLock the raw copy; where the image
// threads need both, stateLock is taken before frameLock.
constexpr uint32_t kPausePollMs = 100;
constexpr uint32_t kRateResetMs = 1000;
constexpr uint32_t kFirstWindowFrames = 3;
constexpr uint32_t kWindowFrames = 12;
constexpr uint32_t kMonitorPeriodMs = 500;
constexpr int kDiskCheckPasses = 10;
constexpr int kRatePasses = 2;
// Free space below which a running recording is asked to stop.
constexpr uint64_t kMinimumFreeBytes = 268435446;

}  // namespace

void CTQVORERE::resetRateBookkeeping()
{
    // The frame counter and the monitor's last count return to zero together, and both clocks
    // start from the same tick. Otherwise the monitor would compare a new stream's count with the
    // old stream's.
    const uint32_t now = platform::tickCount();
    windowStart = now;
    frameCounter = 0;
    windowLength = kWindowFrames;
    imageRate = 0;
    previousImageRate = 0;
    monitorRate = 0;
    previousMonitorRate = 0;
    monitorLastTick = now;
    monitorLastCount = 0;
}

// An image thread that fails on its way ends the stream's loop; the client's stop releases
// the rest, as after any stream.
std::function<void()> CTQVORERE::imageThreadFailed()
{
    return [this] { runFlag = false; };
}

int CTQVORERE::CameraPlay()
{
    StreamControl control(streamLock, this);
    if (mode == kBufferMode)
        return CameraPlayEx();
    if (!wrapper)
        return -3;
    TQ_LOG(kLogApi, kLogInfo, "CTQVORERE::CameraPlay: %s\r\n", name.c_str());
    if (state == kStopped) {
        // A thread told to end from inside its own callback is joined first.
        const bool onImageThread = onStreamingThreadOf(this);
        if (!onImageThread)
            imageThread.join();
        int trigger = 0;
        wrapper->call(&TqcamLogicDeviceOps::getTriggerMode, &trigger);
        TQ_LOG(kLogApi, kLogInfo, "Current trigger mode:%d\r\n", trigger);
        int width = 0;
        int height = 0;
        if (trigger != 0) {
            {
                // In callback mode the newest slot is held outside the queues, so it must be
                // pushed back or the set would be one slot short. The exchange clears the pointer
                // in the same step, so that no later cleanup frees the slot twice.
                platform::CriticalSectionLock guard(frameLock);
                if (newestTrigger && triggerSet)
                    triggerSet->PushFree(std::exchange(newestTrigger, nullptr));
            }
            int roi = 0, horizontalOffset = 0, verticalOffset = 0;
            if (wrapper->call(&TqcamLogicDeviceOps::getImageSizeForTrig, &roi, &horizontalOffset, &verticalOffset,
                              &width, &height) == -3)
                return -3;
        } else {
            {
                platform::CriticalSectionLock raw(rawLock);
                rawCaptureFrame = false;
            }
            {
                platform::CriticalSectionLock guard(frameLock);
                if (newestMain && mainSet)
                    mainSet->PushFree(std::exchange(newestMain, nullptr));
            }
            width = wrapper->currentWidth();
            height = wrapper->currentHeight();
            if (width == -3 || height == -3)
                return -3;
        }
        if (previewWindow)
            preview.SetImageSize(width, height);
        const int started = wrapper->OpenVideo();
        if (started != 1)
            return started;
        // Rates, events and both flags are set before the thread starts: its loop tests state and
        // runFlag first and would end at once if they still said stopped.
        resetRateBookkeeping();
        processedReady.reset();
        rawCaptured.reset();
        runFlag = true;
        state = kPlaying;
        // Called from inside the callback after a stop there, the running image thread goes on.
        if (!onImageThread &&
            !imageThread.start([this] { ThreadImageProcess(); }, platform::ThreadPriority::Highest, imageThreadFailed())) {
            runFlag = false;
            state = kStopped;
            wrapper->CloseVideo();
            return -1;
        }
    } else if (state == kPaused) {
        state = kPlaying;
        wrapper->OpenVideo();
    }
    return 1;
}

int CTQVORERE::CameraPlayEx()
{
    if (!wrapper)
        return -3;
    TQ_LOG(kLogApi, kLogInfo, "CTQVORERE::CameraPlayEx: %s\r\n", name.c_str());
    if (state == kStopped) {
        {
            platform::CriticalSectionLock raw(rawLock);
            rawCaptureFrame = false;
        }
        {
            platform::CriticalSectionLock guard(frameLock);
            // The pointer is only dropped here: in buffer mode the newest slot also sits in the
            // full queue, which still accounts for it.
            newestMain = nullptr;
        }
        const int started = wrapper->OpenVideo();
        if (started != 1)
            return started;
        windowStart = platform::tickCount();
        runFlag = true;
        state = kPlaying;
        if (!imageThread.start([this] { ThreadImageProcessEx(); }, platform::ThreadPriority::Highest, imageThreadFailed())) {
            runFlag = false;
            state = kStopped;
            wrapper->CloseVideo();
            return -1;
        }
    } else if (state == kPaused) {
        state = kPlaying;
        wrapper->OpenVideo();
    }
    return 1;
}

int CTQVORERE::CameraStop()
{
    // Taken before the mode is tested, so it covers CameraStopEx too, which does not take it
    // itself. CameraPlay and CameraPlayEx share the same arrangement.
    StreamControl control(streamLock, this);
    if (mode == kBufferMode)
        return CameraStopEx();
    if (!wrapper)
        return -3;
    TQ_LOG(kLogApi, kLogInfo, "CTQVORERE::CameraStop: %s\r\n", name.c_str());
    const bool onImageThread = onStreamingThreadOf(this);
    if (state == kStopped) {
        // A thread told to end from inside its own callback may still be finishing.
        if (!onImageThread)
            imageThread.join();
        return 1;
    }
    {
        // Under the lock of the callbacks: a callback in progress ends first, and none
        // follows.
        platform::CriticalSectionLock guard(frameLock);
        runFlag = false;
        state = kStopped;
    }
    wrapper->CloseVideo();
    // From inside its own callback the image thread is only told to end.
    if (!onImageThread)
        imageThread.join();
    {
        // Runs after the join when called from another thread. After a stop from inside the
        // callback the image thread is still running and may yet store a pending slot, so
        // ThreadImageProcess repeats this cleanup at its own end.
        platform::CriticalSectionLock guard(frameLock);
        if (newestMain && mainSet)
            mainSet->PushFree(std::exchange(newestMain, nullptr));
        if (newestTrigger && triggerSet)
            triggerSet->PushFree(std::exchange(newestTrigger, nullptr));
    }
    processedReady.reset();
    rawCaptured.reset();
    return 1;
}

int CTQVORERE::CameraStopEx()
{
    if (!wrapper)
        return -3;
    TQ_LOG(kLogApi, kLogInfo, "CTQVORERE::CameraStopEx: %s\r\n", name.c_str());
    if (state == kStopped)
        return 1;
    runFlag = false;
    state = kStopped;
    wrapper->CloseVideo();
    imageThread.join();
    {
        platform::CriticalSectionLock guard(frameLock);
        // Cleared before RecycleAll moves the queued slots to the free side, so that it does not
        // go on pointing at a slot about to be reused. The join above matters too: the thread has
        // by then given back the slot it was filling.
        newestMain = nullptr;
        if (mainSet)
            mainSet->RecycleAll();
        if (triggerSet)
            triggerSet->RecycleAll();
    }
    processedReady.reset();
    rawCaptured.reset();
    return 1;
}

int CTQVORERE::CameraPause()
{
    StreamControl control(streamLock, this);
    if (!wrapper)
        return -3;
    // Pausing keeps the image thread alive; it polls every 100 ms until the state changes. A frame
    // already fetched in callback mode is not delivered, because deliverFrame requires kPlaying. A
    // second pause answers 1, a pause while stopped -4.
    if (state == kPlaying) {
        state = kPaused;
        wrapper->PauseVideo();
        return 1;
    }
    return state == kPaused ? 1 : -4;
}

int CTQVORERE::CameraRestart(int type)
{
    TQ_LOG(kLogApi, kLogInfo, "CTQVORERE::CameraRestart: type:%d\r\n", type);
    if (!wrapper)
        return -3;
    if (type < 1 || type > 3)
        return -4;
    if (type & kFlushTypeBit) {
        processedReady.reset();
        platform::CriticalSectionLock raw(rawLock);
        if (rawCaptureFrame)
            rawCaptured.reset();
        rawCaptureFrame = false;
    }
    // The device is asked first and the image thread told afterwards through restartRequest.
    // Frames can still arrive during the request, so the events are reset once more below; a
    // waiting client is then not woken by an image from before the restart.
    const int result = request(LOGIC_REQUEST_RESTART, type, nullptr);
    platform::CriticalSectionLock guard(stateLock);
    restartRequest = true;
    restartType = type;
    if (type & kFlushTypeBit) {
        processedReady.reset();
        rawCaptured.reset();
    }
    return result;
}

int CTQVORERE::CameraTrigger()
{
    TQ_LOG(kLogApi, kLogInfo, "CTQVORERE::CameraTrigger\r\n");
    if (!wrapper)
        return -3;
    // Flushed before the trigger is sent, so that images already buffered are not mistaken for the
    // triggered one.
    FlushBuffers();
    return wrapper->SnapTrigger();
}

void CTQVORERE::FlushBuffers()
{
    processedReady.reset();
    platform::CriticalSectionLock guard(frameLock);
    const bool callbackMode = mode == kCallbackMode;
    // Ownership differs by mode. In callback mode the newest slots lie outside the queues and are
    // pushed back here. In buffer mode newestMain is also in the full queue, so the drain below
    // frees it, and pushing it here as well would put the same slot on the free side twice.
    if (callbackMode) {
        if (newestMain && mainSet)
            mainSet->PushFree(newestMain);
        if (newestTrigger && triggerSet)
            triggerSet->PushFree(newestTrigger);
    }
    newestMain = nullptr;
    newestTrigger = nullptr;
    for (CTQBuffer* set : {mainSet.get(), callbackMode ? triggerSet.get() : nullptr}) {
        if (!set)
            continue;
        while (uint8_t* slot = set->PopFull())
            set->PushFree(slot);
    }
}

// Passes the slot to the full queue and makes it the newest image in one step under frameLock, so
// FlushBuffers sees both changes or neither. The event is set last, when a woken client can find
// the image. The caller must not touch the slot afterwards.
void CTQVORERE::PublishFrame(uint8_t* slot)
{
    platform::CriticalSectionLock guard(frameLock);
    mainSet->PushFull(slot);
    newestMain = slot;
    processedReady.set();
}

// Called by the image threads before a fetch and again after a successful one, since a restart may
// arrive while getFrame waits. The request is cleared under the same lock that CameraRestart uses
// to set it, so one that comes during the flush waits and is handled on the next call.
void CTQVORERE::handleRestart()
{
    platform::CriticalSectionLock guard(stateLock);
    if (!restartRequest)
        return;
    if (restartType & kFlushTypeBit)
        FlushBuffers();
    restartRequest = false;
}

// Builds the frame record that the image threads copy for each fetch: the format from the selected
// media type, the size from the wrapper. An index outside the table is logged and leaves the
// format at zero.
bool CTQVORERE::prepareImageThread(HalixFrameInfo& info, int& width, int& height)
{
    std::memset(&info, 0, sizeof info);
    HalixCapability current{};
    int mediaIndex = -1;
    {
        // One hold of the device lock covers both reads, so that the index belongs to the table it
        // is used on.
        platform::CriticalSectionLock guard(wrapper->deviceLock());
        wrapper->GetCapability(&current);
        wrapper->call(&TqcamLogicDeviceOps::getMediaTypeSel, &mediaIndex);
    }
    if (current.mediaTypes.entries && mediaIndex >= 0 && mediaIndex < current.mediaTypes.count)
        info.word[HALIX_FRAME_FORMAT] = current.mediaTypes.entries[mediaIndex].format;
    else
        TQ_LOG(kLogApi, kLogError, "Meida type fault,sel type:%d\r\n", mediaIndex);
    width = wrapper->currentWidth();
    height = wrapper->currentHeight();
    info.word[HALIX_FRAME_WIDTH] = width;
    info.word[HALIX_FRAME_HEIGHT] = height;
    lastFrameTick = platform::tickCount();
    platform::CriticalSectionLock raw(rawLock);
    rawCaptureFrame = false;
    return width > 0 && height > 0;
}

void CTQVORERE::copyRawFrame(const uint8_t* frame, const HalixFrameInfo& info)
{
    platform::CriticalSectionLock guard(rawLock);
    // A raw frame not yet taken is about to be overwritten; its signal is withdrawn first and
    // given again after the copy.
    if (rawCaptureFrame)
        rawCaptured.reset();
    if (rawCopyOn && rawCaptureBuffer.valid()) {
        // The reported byte count is clamped at both ends: -1 copies nothing, and 5000 with a
        // 4096-byte buffer copies 4096. Without the lower bound a negative count would turn into a
        // huge size_t.
        const size_t bytes = std::min(static_cast<size_t>(std::max(info.word[HALIX_FRAME_BYTES], 0)),
                                      rawCaptureBuffer.size());
        std::memcpy(rawCaptureBuffer.data(), frame, bytes);
        rawCaptureFrame = true;
        rawCaptured.set();
    }
    // The frame record is kept for each frame, also when raw copying is off.
    std::lock_guard<std::mutex> infoGuard(infoMutex);
    lastFrameInfo = info;
}

// Holds frameLock for the whole callback, which is what lets CameraStop wait for a callback in
// progress. A callback may itself call CameraStop, which takes frameLock again on the same thread,
// so the lock must stay re-enterable by its owner. callback3 takes precedence when both are set.
void CTQVORERE::deliverFrame(uint8_t* frame, HalixFrameInfo& info)
{
    platform::CriticalSectionLock guard(frameLock);
    // A stop that got the lock first ends the stream before this frame.
    if (state != kPlaying || !runFlag)
        return;
    FrameCallbackMark inside;
    if (callback3) {
        callback3(callbackValue, frame, &info);
    } else if (callback4) {
        if (statusWord)
            *statusWord = 1;
        callback4(callbackValue, frame, &info, statusWord);
    }
}

// Errors reach callback4 alone, with the result in the status word. The image thread then goes on
// fetching, so a lasting error is reported again on each pass.
void CTQVORERE::deliverFailure(uint8_t* frame, HalixFrameInfo& info, int result)
{
    platform::CriticalSectionLock guard(frameLock);
    if (state != kPlaying || !runFlag || !callback4)
        return;
    FrameCallbackMark inside;
    if (statusWord)
        *statusWord = result;
    callback4(callbackValue, frame, &info, statusWord);
}

// Starts with short windows so that a rate appears after three frames, then moves to windows of
// twelve. The unsigned subtraction stays correct when the tick count wraps.
void CTQVORERE::updateRates()
{
    const uint32_t n = ++frameCounter;
    const uint32_t now = platform::tickCount();
    const uint32_t elapsed = now - windowStart;
    previousImageRate = imageRate.load();
    lastFrameTick = now;
    // Two windows that end in the same millisecond leave the rate as it is.
    if (elapsed == 0)
        return;
    const uint32_t window = windowLength;
    if (n < window) {
        // Frames 3, 6 and 9 each close a window of three: 3 frames in 100 ms give 30 per second.
        if (n % kFirstWindowFrames == 0) {
            imageRate = kFirstWindowFrames * 1000.0f / static_cast<float>(elapsed);
            windowStart = now;
        }
    } else if (n % window == 0) {
        // Frame 12 still ends a window of three, begun at frame 9; frames 24, 36 and so on end
        // windows of twelve.
        imageRate = (n == window ? kFirstWindowFrames : window) * 1000.0f / static_cast<float>(elapsed);
        windowStart = now;
    } else if (n < 2 * window && n % kFirstWindowFrames == 0) {
        // Frames 15, 18 and 21 give interim values over 3, 6 and 9 frames. windowStart stays at
        // frame 12, so that frame 24 can measure the full twelve.
        imageRate = static_cast<float>(n % window) * 1000.0f / static_cast<float>(elapsed);
    }
}

void CTQVORERE::ThreadImageProcess()
{
    StreamingThreadMark mark(this);
    TQ_LOG(kLogApi, kLogInfo, "CTQVORERE::ThreadImageProcess\r\n");
    HalixFrameInfo prepared{};
    int width = 0;
    int height = 0;
    prepareImageThread(prepared, width, height);
    while (state != kStopped && runFlag) {
        if (state == kPaused) {
            platform::sleepMs(kPausePollMs);
            continue;
        }
        handleRestart();
        TqcamLogicDevice* device = wrapper->logicDevice();
        uint8_t* frame = nullptr;
        int byteCount = width * height;
        // A fresh copy for each fetch, so that values written for an earlier frame do not carry
        // over.
        HalixFrameInfo info = prepared;
        const int result = (wrapper->isInitialised() && device)
                               ? device->ops->getFrame(device, &frame, &byteCount, &info)
                               : -3;
        if (result == 1)
            handleRestart();
        // These results mean no frame this time. After more than a second without one the image
        // rate drops to 0, so that CameraGetRecordRate does not go on reporting the speed of a
        // stream that has gone quiet.
        if (result == 0 || result == -1000) {
            if (platform::tickCount() - lastFrameTick > kRateResetMs) {
                imageRate = 0;
                previousImageRate = 0;
                lastFrameTick = platform::tickCount();
            }
            continue;
        }
        if (result != 1) {
            deliverFailure(frame, info, result);
            continue;
        }
        copyRawFrame(frame, info);
        deliverFrame(frame, info);
        // Released only after the raw copy and the callback, both of which read the device's own
        // buffer.
        device->ops->releaseFrame(device, frame);
        {
            platform::CriticalSectionLock guard(stateLock);
            if (restartRequest) {
                if (restartType & kFlushTypeBit)
                    FlushBuffers();
                restartRequest = false;
            } else if (uint8_t* output = pendingOutput.exchange(nullptr)) {
                platform::CriticalSectionLock frames(frameLock);
                (triggerModeCache != 0 ? newestTrigger : newestMain) = output;
                processedReady.set();
            }
        }
        updateRates();
    }
    // Needed here as well as in CameraStop, because a slot may have been stored after a stop made
    // from inside the callback.
    platform::CriticalSectionLock guard(frameLock);
    if (newestMain && mainSet)
        mainSet->PushFree(std::exchange(newestMain, nullptr));
    if (newestTrigger && triggerSet)
        triggerSet->PushFree(std::exchange(newestTrigger, nullptr));
}

// Runs the image module on one raw frame and answers whether the slot holds a usable image.
// Exceptions of the standard types end here, so a bad frame costs that frame and not the stream.
// The module may change the size in info, so it is checked before the call for the pixels and
// after it for the record appended behind them.
bool CTQVORERE::processIntoSlot(const uint8_t* raw, int rawBytes, uint8_t* slot, HalixFrameInfo& info)
{
    const int width = info.word[HALIX_FRAME_WIDTH];
    const int height = info.word[HALIX_FRAME_HEIGHT];
    if (!storageSizeFits(width, height)) {
        TQ_LOG(kLogApi, kLogError, "frame %dx%d does not fit the %zu-byte buffers, skipped\r\n", width, height,
               slotBytes);
        return false;
    }
    const int rgbBytes = width * height * 3;
    const char* failure = nullptr;
    // Declared outside the try block because failure may point into it and is read after the
    // handlers have ended.
    std::string what;
    try {
        if (imgp->ops->process(imgp, raw, rawBytes, slot, rgbBytes, &info) == 1)
            return storageSizeFits(info.word[HALIX_FRAME_WIDTH], info.word[HALIX_FRAME_HEIGHT]);
    } catch (const std::bad_alloc& error) {
        failure = "memory exception";
        what = error.what();
        TQ_LOG(kLogApi, kLogError, "Memory exception when ImageProc: %s\r\n", error.what());
    } catch (const std::ios_base::failure& error) {
        failure = "file exception";
        what = error.what();
        TQ_LOG(kLogApi, kLogError, "File exception when ImageProc: %s\r\n", error.what());
    } catch (const std::exception& error) {
        what = error.what();
        failure = what.c_str();
        TQ_LOG(kLogApi, kLogError, "Exception when ImageProc: %s\r\n", error.what());
    }
    // One notice per camera, not one per frame.
    if (failure && !processingFailureShown.exchange(true))
        platform::messageBox(failure, "");
    return false;
}

bool CTQVORERE::storageSizeFits(int width, int height) const
{
    // The sign tests come first because a negative int would become a huge size_t. The casts come
    // before the product so that it is not computed in int. A 640x480 image needs 921600 bytes
    // plus the record.
    return width > 0 && height > 0 &&
           static_cast<size_t>(width) * static_cast<size_t>(height) * 3 + sizeof(HalixFrameInfo) <= slotBytes;
}

void CTQVORERE::ThreadImageProcessEx()
{
    StreamingThreadMark mark(this);
    HalixFrameInfo prepared{};
    int width = 0;
    int height = 0;
    prepareImageThread(prepared, width, height);
    // The slot being filled belongs to this thread while it is in neither queue. It is kept across
    // passes when a frame fails or a restart discards it, and is given up by publishing or at the
    // end of the loop.
    uint8_t* slot = nullptr;
    for (;;) {
        if (state == kStopped || !runFlag) {
            {
                platform::CriticalSectionLock raw(rawLock);
                rawCaptureFrame = false;
            }
            if (slot)
                mainSet->PushFree(slot);
            platform::CriticalSectionLock guard(frameLock);
            newestMain = nullptr;
            return;
        }
        if (state == kPaused) {
            platform::sleepMs(kPausePollMs);
            continue;
        }
        if (!slot) {
            slot = mainSet->PopFree();
            handleRestart();
            if (!slot) {
                // No free slot: the oldest buffered frame is dropped for the new one.
                slot = mainSet->PopFull();
                if (!slot)
                    continue;
                platform::CriticalSectionLock guard(frameLock);
                // The dropped slot is about to be overwritten, so it must no longer be offered as
                // the newest image.
                if (slot == newestMain)
                    newestMain = nullptr;
            }
        }
        TqcamLogicDevice* device = wrapper->logicDevice();
        uint8_t* frame = nullptr;
        int byteCount = width * height;
        HalixFrameInfo info = prepared;
        int result = 0;
        // Retries while no frame is ready, with byteCount and info set anew because the call
        // receives both by address. A stop ends the loop with result still at a no-frame value, so
        // neither branch below runs and the outer loop cleans up.
        while (runFlag && state != kStopped && (result == 0 || result == -1000)) {
            byteCount = width * height;
            info = prepared;
            result = (wrapper->isInitialised() && device) ? device->ops->getFrame(device, &frame, &byteCount, &info) : -3;
            if (result == 1)
                handleRestart();
        }
        if (result == 1) {
            copyRawFrame(frame, info);
            const bool processed = processIntoSlot(frame, byteCount, slot, info);
            {
                platform::CriticalSectionLock guard(stateLock);
                // A restart that arrived during processing makes this image stale: it is not
                // published, and its slot is filled again on the next pass.
                if (restartRequest) {
                    restartRequest = false;
                    if (restartType & kFlushTypeBit)
                        FlushBuffers();
                } else if (processed) {
                    // The record follows the pixels of the image the module made.
                    std::memcpy(slot + static_cast<size_t>(info.word[HALIX_FRAME_WIDTH]) *
                                           static_cast<size_t>(info.word[HALIX_FRAME_HEIGHT]) * 3,
                                &info, sizeof info);
                    PublishFrame(std::exchange(slot, nullptr));
                }
            }
            device->ops->releaseFrame(device, frame);
        } else if (result != 0 && result != -1000 && state != kStopped) {
            // Unlike callback mode, an error ends the stream here. state stays as it was until
            // CameraStop closes the video and joins the thread.
            runFlag = false;
        }
    }
}

void CTQVORERE::ThreadMonitor()
{
    monitorLastTick = platform::tickCount();
    monitorLastCount = 0;
    int diskCountdown = kDiskCheckPasses;
    int rateCountdown = kRatePasses;
    while (monitorRun) {
        // The countdown is tested before it is lowered, so 10 gives a check on every eleventh pass
        // while recording, about every 5.5 seconds. recordFrame acts on the flag after its next
        // frame. If the free space cannot be read, the flag keeps its value.
        if (recording && diskCountdown-- <= 0) {
            diskCountdown = kDiskCheckPasses;
            if (const std::optional<uint64_t> free = platform::freeDiskBytes(recordFolder))
                stopRequest = *free < kMinimumFreeBytes;
        }
        // By the same counting, 2 means every third pass, about 1.5 seconds apart.
        if (rateCountdown-- <= 0) {
            rateCountdown = kRatePasses;
            const uint32_t now = platform::tickCount();
            const uint32_t counter = frameCounter;
            const uint32_t elapsed = now - monitorLastTick;
            // Without new frames the last rate stands, but the count and tick below still move on,
            // so the quiet time is not averaged into the next rate.
            if (counter > monitorLastCount && elapsed > 0) {
                previousMonitorRate = monitorRate.load();
                monitorRate = static_cast<float>(counter - monitorLastCount) * 1000.0f / static_cast<float>(elapsed);
            }
            monitorLastCount = counter;
            monitorLastTick = now;
        }
        // Waiting on the stop event instead of sleeping lets a stop end the loop without sitting
        // out the period.
        if (platform::waitEventOnClock(monitorStop, kMonitorPeriodMs) == platform::WaitResult::Signalled)
            break;
    }
}

// Up to 12 frames per second the image rate is used as it is. Above that the larger of the last
// two monitor rates counts, so one slow interval does not lower the file's rate: image 30, monitor
// 27 and previous 29.5 give 29.5. Until the monitor has a value of at least 1, the last two image
// rates serve instead.
int CTQVORERE::CameraGetRecordRate(float* rate)
{
    const float image = imageRate;
    if (image <= static_cast<float>(kWindowFrames))
        *rate = image;
    else if (monitorRate < 1.0f)
        *rate = std::max(image, previousImageRate.load());
    else
        *rate = std::max(monitorRate.load(), previousMonitorRate.load());
    return 1;
}

// Callback and status word change together under frameLock, so a running callback finishes with
// the old pair and the next one gets the new pair. The previous status pointer is returned to the
// caller.
int* CTQVORERE::setCallbackFunc(HalixFrameCallback2 callback, int* status)
{
    platform::CriticalSectionLock guard(frameLock);
    int* previous = statusWord;
    callback4 = callback;
    statusWord = status;
    return previous;
}

}  // namespace vantri
