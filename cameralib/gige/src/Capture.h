#pragma once

// Steps shared by the operations that prepare, change and release capture.

#include "Device.h"

namespace yrgige {

// Computes the packet count for the current geometry and (re)allocates the buffers.
// YR_ERR_NO_PACKET, changing nothing, when no frame comes from the adapter within 1000 ms;
// YR_ERR_FAILED, without buffers, when they cannot be allocated.
// The capture thread must be held (CapturePause) or stopped.
YR_STATUS setUpCapture(Device& device);
// Frees the capture buffers (the capture thread must be held or stopped).
void releaseCapture(Device& device);

// Holds a running capture thread between two frames for the life of the object.
class CapturePause {
public:
    explicit CapturePause(Device& device);
    ~CapturePause();
    CapturePause(const CapturePause&) = delete;
    CapturePause& operator=(const CapturePause&) = delete;

private:
    Device& device;
    bool holding = false;
};

// Stops and joins the capture thread if one exists; clears the capturing state.
void endCaptureThread(Device& device);
// The same without waiting for the thread to end (from a frame callback).
void askCaptureThreadToEnd(Device& device);

// The count of frames handed over so far (and link-loss signals).
uint64_t handOverSerial(Device& device);
// Waits up to 1000 ms for a hand-over after `serial` and copies the client's frame copy
// into `buffer` (`size` bytes): YR_SUCCESS; YR_ERR_FAILED with the frame last held after the
// wait; YR_ERR_NO_ANSWER when no frame is held.
YR_STATUS copyFrameAfter(Device& device, uint64_t serial, uint8_t* buffer, size_t size);
// Waits up to 1000 ms for the hand-over of a frame whose id is newer than `frameId` (-1: any)
// and copies it: YR_SUCCESS, or YR_ERR_NO_ANSWER without one.
YR_STATUS copyFrameNewerThan(Device& device, int frameId, uint8_t* buffer, size_t size);

// Reads the 23 sensor registers in one batch into the register table (1000 ms).
bool readSensorRegisterTable(Device& device);

}  // namespace yrgige
