// Starting and stopping capture and the operations that hand frames and counters out.

#include <chrono>
#include <cstdlib>
#include <cstring>

#include <yrgige/StrayPackets.h>
#include <yrgige/YRGigE_WP.h>

#include "Capture.h"
#include "CaptureThread.h"
#include "Device.h"
#include "ExportCall.h"

using namespace yrgige;

namespace yrgige {

namespace {

// Upper bound of one wait for a frame, used by copyFrameAfter and copyFrameNewerThan alike.
constexpr auto kFrameWait = std::chrono::milliseconds(1000);

}  // namespace

// Gives -1 for an index outside the table, so that "no device" differs from a count of 0.
int strayPacketCount(int index)
{
    const Device* device = deviceAt(index);
    return device != nullptr ? device->strayPackets.load() : -1;
}

// Read before copyFrameAfter and passed to it: a hand-over that lands between the two calls
// already changes the serial, so the wait ends at once instead of missing it.
uint64_t handOverSerial(Device& device)
{
    std::lock_guard<std::mutex> lock(device.handOver.mutex);
    return device.handOver.serial;
}

// Waits for the serial to move on from `serial`. When it does not in time but an older copy is
// held, that older image is still copied and the result is YR_ERR_FAILED. With no copy held, a
// copy smaller than `size` or a null buffer, the result is YR_ERR_NO_ANSWER and nothing is
// written.
YR_STATUS copyFrameAfter(Device& device, uint64_t serial, uint8_t* buffer, size_t size)
{
    // The frame callback may call operations before the frame is handed over.
    WithoutOperationsLock unlocked(device.operations);
    FrameHandOver& handOver = device.handOver;
    // Declared after `unlocked`, so it is destroyed first: the hand-over mutex is free again
    // before the operations lock is retaken, and the two are not waited for in a nested order.
    std::unique_lock<std::mutex> lock(handOver.mutex);
    const bool signalled = handOver.arrived.wait_for(lock, kFrameWait, [&] { return handOver.serial != serial; });
    if (!handOver.held || handOver.copy.size() < size || buffer == nullptr)
        return YR_ERR_NO_ANSWER;
    std::memcpy(buffer, handOver.copy.data(), size);
    return signalled ? YR_SUCCESS : YR_ERR_FAILED;
}

// Waits for a held frame whose id comes after `frameId`; one already held satisfies it at once.
// Unlike copyFrameAfter, it copies nothing on a time-out. The buffer must be non-null and hold
// `size` bytes.
YR_STATUS copyFrameNewerThan(Device& device, int frameId, uint8_t* buffer, size_t size)
{
    // Ids wrap at 256, so the distance is taken modulo 256 and 1 to 127 counts as newer. After
    // 250, id 3 gives 9 and is newer; id 249 gives 255 and is older; id 250 gives 0 and is the
    // same frame. A negative `frameId` takes whichever frame is held.
    const auto newer = [frameId](int id) {
        return frameId < 0 || (id >= 0 && uint8_t(id - frameId) != 0 && uint8_t(id - frameId) < 128);
    };
    WithoutOperationsLock unlocked(device.operations);
    FrameHandOver& handOver = device.handOver;
    std::unique_lock<std::mutex> lock(handOver.mutex);
    if (!handOver.arrived.wait_for(lock, kFrameWait, [&] { return handOver.held && newer(handOver.frameId); }) ||
        handOver.copy.size() < size)
        return YR_ERR_NO_ANSWER;
    std::memcpy(buffer, handOver.copy.data(), size);
    return YR_SUCCESS;
}

}  // namespace yrgige

// Stores into an atomic without taking the operations lock. An index outside the table is ignored,
// as there is no status to return.
YRGIGE_API void YR_SetCallBack(YR_FrameCallBack callback, int index)
{
    exportCall("YR_SetCallBack", [&] {
        if (Device* device = deviceAt(index))
            device->callback = callback;
    });
}

// Calling it again while the thread runs succeeds and leaves a suspension in place, since the
// flags are cleared only when the thread is started anew.
YRGIGE_API YR_STATUS YR_StartCapture(int index)
{
    return exportCall("YR_StartCapture", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_StartCapture", index, YR_ERR_PARAM, YR_ERR_FAILED);
        if (!device.opened)
            return YR_ERR_NOT_OPEN;
        if (!device.captureInitialised || !device.buffersReady)
            return YR_ERR_CAPTURE_NOT_INIT;
        if (!device.captureThread)
            device.captureThread = std::make_unique<CaptureThread>(device);
        if (!device.captureThread->isRunning()) {
            // A leftover flag would make YR_SuspendCapture take the new thread for one already
            // held and return without pausing it.
            device.suspendFlags = 0;
            if (!device.captureThread->start())
                return YR_ERR_FAILED;
        }
        device.capturing = true;
        return YR_SUCCESS;
    });
}

// Does not use YRGIGE_LIFECYCLE, which would refuse the call from a frame callback; stopping from
// there is allowed.
YRGIGE_API YR_STATUS YR_StopCapture(int index)
{
    return exportCall("YR_StopCapture", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* devicePointer = deviceAt(index);
        if (devicePointer == nullptr)
            return YR_ERR_PARAM;
        Device& device = *devicePointer;
        // From a frame callback the thread is only asked to end: it cannot wait for itself.
        const bool fromCallback = onCaptureThread();
        // On the capture thread this lock stays untaken: another thread may hold it while joining
        // this very thread, and both would wait forever. Elsewhere it is taken before
        // `operations`, the order YRGIGE_LIFECYCLE uses too.
        std::unique_lock<std::recursive_mutex> lifecycleLock(device.lifecycle, std::defer_lock);
        if (!fromCallback)
            lifecycleLock.lock();
        std::lock_guard<OperationsLock> operationsLock(device.operations);
        // Tested first, so a device that was never opened reports YR_ERR_NOT_CAPTURING rather than
        // YR_ERR_NOT_OPEN.
        if (!device.capturing)
            return YR_ERR_NOT_CAPTURING;
        if (!device.opened)
            return YR_ERR_NOT_OPEN;
        if (!device.captureInitialised)
            return YR_ERR_CAPTURE_NOT_INIT;
        if (fromCallback)
            askCaptureThreadToEnd(device);
        else
            endCaptureThread(device);
        return YR_SUCCESS;
    });
}

// Non-zero flags hold the thread between two frames, zero lets it go on. Resuming what is not
// suspended fails.
YRGIGE_API YR_STATUS YR_SuspendCapture(int flags, int index)
{
    return exportCall("YR_SuspendCapture", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_SuspendCapture", index, YR_ERR_PARAM, YR_ERR_FAILED);
        CaptureThread* thread = device.captureThread.get();
        if (flags != 0) {
            // One shared bit is enough to count as suspended: with 1 stored, a call with 3
            // succeeds and the stored value stays 1.
            if ((device.suspendFlags & flags) != 0)
                return YR_SUCCESS;
            if (thread == nullptr || !thread->pause())
                return YR_ERR_FAILED;
            // Recorded only once pause() has succeeded, so a failed call leaves the state as it
            // was.
            device.suspendFlags = flags;
            // Zero means no heartbeat seen, so the time spent held is not measured from an old
            // one.
            device.lastHeartbeatMs = 0;
            return YR_SUCCESS;
        }
        if (thread == nullptr || device.suspendFlags == 0)
            return YR_ERR_FAILED;
        thread->resume();
        device.suspendFlags = 0;
        return YR_SUCCESS;
    });
}

// Waits for a frame handed over after the call began and gives it in a malloc'ed buffer that the
// caller owns.
YRGIGE_API YR_STATUS YR_GetFrameBuffer(uint32_t* size, uint8_t** buffer, int* width, int* height, int index)
{
    return exportCall("YR_GetFrameBuffer", YR_ERR_FAILED, [&]() -> YR_STATUS {
        if (size == nullptr || buffer == nullptr || width == nullptr || height == nullptr)
            return YR_ERR_PARAM;
        // The next frame comes from the capture thread, which the callback holds.
        if (refusedOnCaptureThread("YR_GetFrameBuffer"))
            return YR_ERR_FAILED;
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        *width = device.width;
        *height = device.height;
        *size = static_cast<uint32_t>(size_t(device.channels) * device.width * device.height);
        // `*buffer` must come in as null or as a malloc'ed block, such as the one from the
        // previous call; it is released here.
        std::free(*buffer);
        *buffer = static_cast<uint8_t*>(std::malloc(*size > 0 ? *size : 1));
        if (*buffer == nullptr)
            return YR_ERR_FAILED;

        const YR_STATUS status = copyFrameAfter(device, handOverSerial(device), *buffer, *size);
        // Only this status takes the buffer back. After YR_ERR_FAILED from copyFrameAfter the
        // caller still owns it, filled with the older image.
        if (status == YR_ERR_NO_ANSWER) {
            std::free(*buffer);
            *buffer = nullptr;
        }
        return status;
    });
}

// Hands out a pointer into the device's own reassembly buffer, not a copy, so the caller must not
// free it. It is null while the buffer is empty.
YRGIGE_API YR_STATUS YR_GetRawData(YR_FrameInfo* info, int index)
{
    return exportCall("YR_GetRawData", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* device = deviceAt(index);
        if (device == nullptr || info == nullptr)
            return YR_ERR_PARAM;
        *info = {device->reassembly.empty() ? nullptr : device->reassembly.data(), device->width, device->height, 1, index};
        return YR_SUCCESS;
    });
}

// As YR_GetRawData, but for the processed image and with the device's channel count.
YRGIGE_API YR_STATUS YR_GetRGBData(YR_FrameInfo* info, int index)
{
    return exportCall("YR_GetRGBData", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* device = deviceAt(index);
        if (device == nullptr || info == nullptr)
            return YR_ERR_PARAM;
        *info = {device->processed.empty() ? nullptr : device->processed.data(), device->width, device->height,
                 device->channels, index};
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetFrameRate(double* fps, int index)
{
    return exportCall("YR_GetFrameRate", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* device = deviceAt(index);
        if (device == nullptr || fps == nullptr)
            return YR_ERR_PARAM;
        *fps = device->frameRate;
        return YR_SUCCESS;
    });
}

// The counters are separate atomics read one after another, so they need not belong to the same
// moment.
YRGIGE_API YR_STATUS YR_GetTestInfo(int* frames, int* lostPackets, int* lostFrames, int index)
{
    return exportCall("YR_GetTestInfo", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* device = deviceAt(index);
        if (device == nullptr || frames == nullptr || lostPackets == nullptr || lostFrames == nullptr)
            return YR_ERR_PARAM;
        *frames = device->framesCompleted;
        *lostPackets = device->packetsLost;
        *lostFrames = device->framesDamaged;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetTriggerCount(int* count, int reset, int index)
{
    return exportCall("YR_GetTriggerCount", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* device = deviceAt(index);
        if (device == nullptr || count == nullptr)
            return YR_ERR_PARAM;
        // Only the low byte of `reset` counts: 1 resets, 0x100 does not. The reset precedes the
        // read below.
        if ((reset & 0xFF) != 0)
            device->triggerCount = 0;
        *count = device->triggerCount;
        return YR_SUCCESS;
    });
}
