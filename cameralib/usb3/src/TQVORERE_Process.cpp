// CTQVORERE image processing, preview drawing and frame access: CameraISP into the buffer
// sets, CameraISP2 into a caller's buffer, newest raw or processed frames on request, and
// the buffer-mode slots lent to callers.

#include <algorithm>
#include <cstring>
#include <exception>

#include <platform/Clock.h>

#include "DebugLog.h"
#include "RawUnpack.h"
#include "TQVORERE.h"

namespace vantri {

namespace {

constexpr int kIspSlotTries = 30;
constexpr int kBufferTries = 30;
constexpr uint32_t kBufferWaitMs = 10;
constexpr int kRawReadTimeoutMs = 300;

size_t frameBytesOf(const HalixFrameInfo& info)
{
    // A negative byte count becomes 0; cast directly to size_t it would turn into an enormous
    // length.
    return static_cast<size_t>(std::max(info.word[HALIX_FRAME_BYTES], 0));
}

}  // namespace

// Processes one raw frame into a slot of the trigger or main set, chosen by the frame's flag. The
// slot still belongs to the set and is remembered in pendingOutput. Null means that nothing was
// produced, and no slot is then held by this call.
uint8_t* CTQVORERE::CameraISP(HalixFrameInfo* info, const uint8_t* raw)
{
    // Only callback mode has sets whose slots the image thread publishes.
    if (!imgp || !raw || !info || mode != kCallbackMode)
        return nullptr;
    const bool triggerFrame = info->word[HALIX_FRAME_FLAG] != 0;
    CTQBuffer* set = triggerFrame ? triggerSet.get() : mainSet.get();
    if (!set)
        return nullptr;
    platform::CriticalSectionLock guard(frameLock);
    // A reference is used so that the failure path below clears the pointer of the set actually in
    // use.
    uint8_t*& newest = triggerFrame ? newestTrigger : newestMain;
    uint8_t* slot = newest;
    // An unpublished frame of the same kind is overwritten before a free slot is taken.
    // pendingOutput is shared by both sets, so ownership is checked to keep a trigger slot from
    // being filled as a main one, or the reverse.
    if (!slot && set->ownsSlot(pendingOutput))
        slot = pendingOutput;
    for (int tries = 0; !slot && tries < kIspSlotTries; ++tries) {
        // The state is tested on each try so that stopping the camera ends the search early.
        if (state == kStopped || !runFlag)
            return nullptr;
        slot = set->PopFree();
    }
    if (!slot)
        return nullptr;
    if (!processIntoSlot(raw, info->word[HALIX_FRAME_BYTES], slot, *info)) {
        // Pointers to the slot are cleared before it returns to the free list. Otherwise a later
        // call could write into, or a reader copy from, a slot that has since been handed out
        // again.
        if (slot == newest)
            newest = nullptr;
        if (slot == pendingOutput)
            pendingOutput = nullptr;
        set->PushFree(slot);
        return nullptr;
    }
    pendingOutput = slot;
    return slot;
}

int CTQVORERE::CameraISP2(uint8_t* rgb, HalixFrameInfo* info, const uint8_t* raw)
{
    if (!imgp || !rgb || !raw || !info)
        return -4;
    // The output has three bytes per pixel, so the caller's buffer must hold 921600 bytes for a
    // 640 by 480 frame.
    const int rgbBytes = info->word[HALIX_FRAME_WIDTH] * info->word[HALIX_FRAME_HEIGHT] * 3;
    try {
        return imgp->ops->process(imgp, raw, info->word[HALIX_FRAME_BYTES], rgb, rgbBytes, info);
    } catch (const std::exception& error) {
        TQ_LOG(kLogApi, kLogError, "Exception when ImageProc: %s\r\n", error.what());
        return -1;
    }
}

int CTQVORERE::CameraApplyColorMatrix(const float* m)
{
    // Rows and columns are swapped for the device call: element 1 of the result is m[3], and
    // element 3 is m[1]. The caller must supply nine floats.
    const float transposed[9] = {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
    if (wrapper)
        wrapper->call(&TqcamLogicDeviceOps::applyColourMatrix, transposed);
    return 1;
}

int CTQVORERE::CameraDisplayRGB24(HalixFrameInfo* info, const uint8_t* rgb)
{
    if (!rgb || !info)
        return -4;
    // Having no preview window counts as success, so callers can pass frames here without checking
    // for one.
    if (!previewWindow)
        return 1;
    preview.SetImageSize(info->word[HALIX_FRAME_WIDTH], info->word[HALIX_FRAME_HEIGHT]);
    preview.Draw(rgb);
    return 1;
}

int CTQVORERE::setDisplaySize(int width, int height)
{
    if (previewWindow)
        preview.SetWindowSize(width, height);
    return 1;
}

int CTQVORERE::displayRoi(int width, int height, int x, int y)
{
    if (previewWindow)
        preview.DrawRect(width, height, x, y);
    return 1;
}

int CTQVORERE::ensureRawCaptureBuffer()
{
    platform::CriticalSectionLock guard(rawLock);
    if (rawCaptureBuffer.valid())
        return 1;
    // Room for a 16-bit frame of the largest image, whatever its aspect.
    const size_t side = static_cast<size_t>(std::max({capabilityCopy.maxHeight, capabilityCopy.maxWidth, 0}));
    // A 4000 by 3000 sensor gives a side of 4000, hence 2 * 16000000 + 65536 = 32065536 bytes.
    // Once valid, the buffer is kept and later calls return early.
    rawCaptureBuffer = AlignedBuffer(2 * side * side + 65536, "TQVORERE", "CTQVORERE::CameraSetImageDataType");
    return rawCaptureBuffer.valid() ? 1 : -1200;
}

int CTQVORERE::CameraSetImageDataType(int type)
{
    // Processed types don't need the raw copy, so its switch is left as it was.
    if (isProcessedType(type))
        return 1;
    if (type < 0 || (type > 34 && !(type >= 70 && type <= 73)))
        return -2;
    // Raw copies stay off when their buffer cannot be had.
    const int result = ensureRawCaptureBuffer();
    rawCopyOn = result == 1;
    return result;
}

int CTQVORERE::currentFormat()
{
    int index = -1;
    if (!wrapper || wrapper->call(&TqcamLogicDeviceOps::getMediaTypeSel, &index) != 1)
        return -1;
    const HalixTable<HalixMediaType>& media = capabilityCopy.mediaTypes;
    // An index outside the media table gives -1, just like a failed query, so the table is not
    // read past its end.
    return (media.entries && index >= 0 && index < media.count) ? media.entries[index].format : -1;
}

void CTQVORERE::handleRestartForReaders()
{
    platform::CriticalSectionLock guard(stateLock);
    if (!restartRequest)
        return;
    // Buffers are flushed only if the restart type asks for it, but both events are reset for any
    // pending restart. That makes a reader wait for a new frame instead of waking on an old one.
    if (restartType & kFlushTypeBit)
        FlushBuffers();
    processedReady.reset();
    rawCaptured.reset();
}

int CTQVORERE::CameraGetImageData(uint8_t* destination, int type, HalixFrameInfo* info, int timeoutMs)
{
    if (!wrapper)
        return -3;
    if (state == kStopped)
        return -1103;
    const int format = currentFormat();
    int width = wrapper->currentWidth();
    int height = wrapper->currentHeight();
    handleRestartForReaders();
    // A negative timeout means no wait; cast directly to unsigned it would become a wait of many
    // days.
    const uint32_t timeout = static_cast<uint32_t>(std::max(timeoutMs, 0));
    if (isProcessedType(type)) {
        if (processedReady.wait(timeout) == platform::WaitResult::TimedOut)
            return 2;
        {
            platform::CriticalSectionLock guard(frameLock);
            const bool triggerSource = mode == kCallbackMode && triggerModeCache != 0;
            uint8_t* source = triggerSource ? newestTrigger : newestMain;
            if (triggerSource) {
                int roi = 0, horizontalOffset = 0, verticalOffset = 0;
                // Triggered frames can have their own size, so the device's trigger dimensions
                // replace the current ones before the copy length is worked out.
                wrapper->call(&TqcamLogicDeviceOps::getImageSizeForTrig, &roi, &horizontalOffset, &verticalOffset,
                              &width, &height);
            }
            if (source && storageSizeFits(width, height)) {
                *info = lastInfo();
                std::memcpy(destination, source, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
                if (mode == kBufferMode) {
                    // Reading the newest frame uses up the older ones too: full slots are freed up
                    // to and including the one just copied. The bound of slotCount() + 1 tries
                    // ends the loop even if new frames keep arriving.
                    for (size_t tries = 0; tries <= mainSet->slotCount(); ++tries) {
                        uint8_t* slot = mainSet->PopFull();
                        if (!slot)
                            break;
                        mainSet->PushFree(slot);
                        if (slot == newestMain)
                            break;
                    }
                    newestMain = nullptr;
                }
                return 1;
            }
        }
        // In callback mode a missing published frame is made up for by processing the raw copy.
        // frameLock was released with the block above, so the helper can take rawLock first and
        // frameLock second.
        return mode == kCallbackMode ? processedFromRawCapture(destination, info) : 2;
    }
    if (rawLayoutOf(type) == RawLayout::Unknown || type > 73)
        return -2;
    // Raw data is handed out in the camera's current format only; there is no conversion from one
    // raw type to another.
    if (type != format)
        return -2;
    if (rawCaptured.wait(timeout) == platform::WaitResult::TimedOut)
        return 2;
    return rawFromCapture(destination, format, width, height, info);
}

int CTQVORERE::processedFromRawCapture(uint8_t* destination, HalixFrameInfo* info)
{
    platform::CriticalSectionLock raw(rawLock);
    if (!rawCaptureFrame)
        return 2;
    // CameraISP works on a local copy of the frame information, so the caller's structure is
    // written only once a frame exists.
    HalixFrameInfo frameInfo = lastInfo();
    uint8_t* slot = CameraISP(&frameInfo, rawCaptureBuffer.data());
    if (!slot)
        return 2;
    *info = frameInfo;
    std::memcpy(destination, slot,
                static_cast<size_t>(frameInfo.word[HALIX_FRAME_WIDTH]) *
                    static_cast<size_t>(frameInfo.word[HALIX_FRAME_HEIGHT]) * 3);
    platform::CriticalSectionLock guard(frameLock);
    const bool triggerFrame = triggerModeCache != 0;
    CTQBuffer* set = triggerFrame ? triggerSet.get() : mainSet.get();
    uint8_t*& newest = triggerFrame ? newestTrigger : newestMain;
    // The frame has already been copied out, so the slot is withdrawn from both pointers and then
    // freed. CameraISP would otherwise pick it up again while it sits in the free list.
    if (newest == slot)
        newest = nullptr;
    if (pendingOutput == slot)
        pendingOutput = nullptr;
    if (set && set->ownsSlot(slot))
        set->PushFree(slot);
    return 1;
}

int CTQVORERE::rawFromCapture(uint8_t* destination, int format, int width, int height, HalixFrameInfo* info)
{
    platform::CriticalSectionLock raw(rawLock);
    if (!rawCaptureFrame)
        return 2;
    const HalixFrameInfo frameInfo = lastInfo();
    // A frame taken before the media type changed would be read in the wrong layout.
    if (frameInfo.word[HALIX_FRAME_FORMAT] != format)
        return 2;
    *info = frameInfo;
    // The reported length is capped at the buffer size, so unpacking is not told of more bytes
    // than the buffer holds.
    const size_t frameBytes = std::min(frameBytesOf(*info), rawCaptureBuffer.size());
    const std::optional<size_t> produced =
        unpackRaw(format, width, height, rawCaptureBuffer.data(), frameBytes, destination);
    if (!produced)
        return -2;
    // The byte count now describes the unpacked data in the destination, not the captured frame.
    info->word[HALIX_FRAME_BYTES] = static_cast<int32_t>(*produced);
    return 1;
}

// Processed types lend a slot of the main set, which the caller must give back through
// ReleaseImageBuffer. Raw types share one internal buffer, so the next raw call overwrites the
// data returned by the last.
int CTQVORERE::CameraGetImageBuffer(int type, uint8_t** data)
{
    if (mode != kBufferMode)
        return -2;
    if (!data)
        return -4;
    handleRestartForReaders();
    if (isProcessedType(type)) {
        if (!wrapper || !imgp)
            return -3;
        if (!mainSet) {
            // The short pause keeps a caller that polls before the set exists from spinning.
            platform::sleepMs(kBufferWaitMs);
            return 2;
        }
        for (int tries = 0; tries < kBufferTries; ++tries) {
            if (uint8_t* slot = mainSet->PopFull()) {
                platform::CriticalSectionLock guard(frameLock);
                // Recording the loan is what later lets ReleaseImageBuffer accept this pointer,
                // and accept it only once.
                lentSlots.insert(slot);
                *data = slot;
                return 1;
            }
        }
        return 2;
    }
    if (type != currentFormat())
        return -2;
    if (!imageBuffer.valid()) {
        const size_t pixels = static_cast<size_t>(std::max(capabilityCopy.maxWidth, 0)) *
                              static_cast<size_t>(std::max(capabilityCopy.maxHeight, 0));
        // Two bytes per pixel at the largest size: 1920 by 1080 needs 4147200 bytes. It is
        // allocated on the first raw request and reused afterwards.
        imageBuffer = AlignedBuffer(2 * pixels, "TQVORERE", "CTQVORERE::CameraGetImageBuffer");
        if (!imageBuffer.valid())
            return -1200;
    }
    HalixFrameInfo info{};
    const int result = CameraGetImageData(imageBuffer.data(), type, &info, kRawReadTimeoutMs);
    if (result == 1)
        *data = imageBuffer.data();
    return result;
}

int CTQVORERE::ReleaseImageBuffer(int type, uint8_t* slot)
{
    if (type == HALIX_RGB24 || type == 37 || type == HALIX_RGB24_PROCESSED) {
        platform::CriticalSectionLock guard(frameLock);
        // Only a slot lent by CameraGetImageBuffer goes back to the pool.
        if (!mainSet || lentSlots.erase(slot) == 0)
            return -4;
        mainSet->PushFree(slot);
        // The freed slot may be refilled at any time, so it must no longer be offered as the
        // newest frame.
        if (newestMain == slot)
            newestMain = nullptr;
        return 1;
    }
    // Raw frames live in imageBuffer rather than in a pool, so releasing one only checks the type
    // code.
    const bool rawCode = type == 3 || (type >= 5 && type <= 8) || (type >= 11 && type <= 25) || (type >= 27 && type <= 35);
    return rawCode ? 1 : -2;
}

HalixFrameInfo CTQVORERE::lastInfo()
{
    // The structure is copied out under the mutex, so callers get one consistent frame description
    // and can use it without holding the lock.
    std::lock_guard<std::mutex> guard(infoMutex);
    return lastFrameInfo;
}

}  // namespace vantri
