#pragma once

// The reader threads: each owns its transport's data stream while capture runs, applies
// changed settings between frames and hands complete raw frames to the processor.

#include "CameraRecord.h"

namespace qcam {

void runCyUsbFirstRoadReader(Camera& camera);
void runWinUsbReader(Camera& camera);
void runGigEFirstRoadReader(Camera& camera);
void runCyUsbSecondRoadReader(Camera& camera);
void runGigESecondRoadReader(Camera& camera);

// The reader side of the hand-over: wait while the processor holds the raw frame; false
// when capture stopped meanwhile.
bool waitForFreeRawFrame(Camera& camera);
// Waits `ms`, or less when the capture is stopped meanwhile; false once it is stopped.
bool waitUnlessStopped(Camera& camera, std::uint32_t ms);
// Publishes the complete raw frame to the processor.
void publishRawFrame(Camera& camera);
// Data came from the camera, the reader has just asked the camera to stream, or it waits for
// its processor rather than for the camera: the capture's camera silence starts again (and
// the reader's programming of the camera is over).
void resetCameraSilence(Camera& camera);

// Reaches a USB camera that was pulled out again once it is plugged in again where it was: a
// qCyUsb handle is bound to it again, a qWinUsb handle answers again. Every setting then goes
// to it anew. False while it is not back there.
bool bindCameraAgain(Camera& camera);
// The device behind the qCyUsb handle is still there: it was not pulled out since it was bound.
bool cyUsbReachable(const Camera& camera);
// The USB transfer to the camera that just failed on this thread failed because the camera is
// gone (pulled out).
bool failedAsGone(const Camera& camera);

// Single second-road frames average several raw frames: as many as fit in a window of
// time at the exposure, at least one (1 for other types).
std::int32_t secondRoadCountdown(const Camera& camera);
// Complete frames a USB reader drops after a stream start before it hands one on.
int framesDroppedAtStart(const Camera& camera);

// Clears the flag and calls the applier when the flag was up.
template <typename Applier>
bool applyIfChanged(Camera& camera, Flag& changed, Applier applier)
{
    if (!changed.exchange(false)) return false;
    applier(camera);
    return true;
}

}  // namespace qcam
