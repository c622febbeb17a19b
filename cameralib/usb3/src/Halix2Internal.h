#pragma once

// What the Halix2_ functions share: the entry line in the debug log, the camera entry held
// under its lock, and the read-modify-write of a parameter record.

#include <vantri/CameraApi.h>

#include "DebugLog.h"
#include "ExportBodies.h"
#include "Library.h"
#include "NewModel.h"
#include "StreamingThread.h"

#define API2_ENTRY(...) TQ_LOG(::vantri::kLogApi, ::vantri::kLogProc, __VA_ARGS__)

#define HALIX2_ENTRY(id)           \
    ::vantri::EntryGuard guard(id); \
    if (!guard)                    \
    return guard.status()

// Twins of CameraSetExposureTime: not exported.
int Halix2_CameraSetExposureTime(int cameraId, uint64_t exposure);

namespace vantri {

// The registry key of the new-model driver's installation (its folder of driver files).
constexpr const char* kHalix2Key = "SOFTWARE\\KORRIN\\HALIX2";

// Ends streaming: the grab thread is woken and joined (unless the caller is it) and the
// driver's call in progress released; the driver's Stop is sent by the caller. The caller
// holds the entry's stream lock (StreamControl) and not the entry's lock.
void stopCamera(CameraEntry& entry);
// Finishes and deletes the recording's encoder, if any.
int closeRecording(CameraEntry& entry);

template <int Code>
using RecordOf = tqcam::Record<tqcam::recordSize(Code)>;

// GetParam of a record under the entry's lock, then read(record) for a result.
template <int Code, typename Read>
int readParam(int cameraId, Read read)
{
    HALIX2_ENTRY(cameraId);
    RecordOf<Code> record;
    const int result = guard.device()->ops->getParam(guard.device(), Code, record.bytes, nullptr);
    return result == 1 ? read(record) : result;
}

// GetParam, change(record) (1 to go on), SetParam of the whole record.
template <int Code, typename Change>
int changeParam(int cameraId, Change change)
{
    HALIX2_ENTRY(cameraId);
    RecordOf<Code> record;
    int result = guard.device()->ops->getParam(guard.device(), Code, record.bytes, nullptr);
    if (result != 1)
        return result;
    result = change(record);
    if (result != 1)
        return result;
    return guard.device()->ops->setParam(guard.device(), Code, record.bytes, nullptr);
}

// Size and speed changes hold frame delivery: the flag waits for a callback in progress and
// keeps the grab thread from calling back until change(guard) under the entry's lock is done.
template <typename Change>
int holdingCallbacks(int cameraId, Change change)
{
    CameraEntry* entry = findEntry(cameraId);
    if (!entry)
        return -1100;
    StreamControl control(entry->streamLock, entry);
    CameraContext* context = nullptr;
    {
        HALIX2_ENTRY(cameraId);
        context = &guard.context();
    }
    const bool holdsCallbacks = context->callbackMode;
    if (holdsCallbacks) {
        platform::CriticalSectionLock hold(context->lock);
        context->sizeChange = true;
    }
    int result = -1100;
    {
        EntryGuard guard(cameraId);
        if (guard) {
            result = change(guard);
            guard.context().noteFrameSizes();
        }
    }
    if (holdsCallbacks) {
        platform::CriticalSectionLock hold(context->lock);
        context->sizeChange = false;
    }
    return result;
}

// A flag byte of a record: set to 1 for a state other than 0, else 0; read as an int.
template <int Code>
int setByte(int cameraId, size_t offset, int state)
{
    return changeParam<Code>(cameraId, [&](RecordOf<Code>& record) {
        record.template set<uint8_t>(offset, state != 0 ? 1 : 0);
        return 1;
    });
}

template <int Code>
int getByte(int cameraId, size_t offset, int* out)
{
    if (!out)
        return -4;
    return readParam<Code>(cameraId, [&](const RecordOf<Code>& record) {
        *out = record.template get<uint8_t>(offset);
        return 1;
    });
}

// The frame information of a header's plane (1 or 2).
HalixFrameInfo frameInfoOf(const TqcamFrameHeader& header, int plane);
// The data format code of a sample class and frame-header pattern.
int formatOfPlane(int sampleClass, int pattern);

}  // namespace vantri
