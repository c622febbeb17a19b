#pragma once

// The three shapes of the exported setters.

#include <platform/CriticalSection.h>

#include "CameraRecord.h"
#include "Capture.h"
#include "Requests.h"
#include "TypeCodes.h"

namespace qcam {

inline bool inRange(double value, double low, double high)
{
    return value >= low && value <= high;  // false for NaN
}

inline bool liveCapture(const Camera& camera)
{
    return camera.running && camera.continuous;
}

// Stops capture when it runs, applies the change, and starts capture again as it ran.
template <typename Change>
std::uint8_t stopAndRestart(Camera& camera, Change change)
{
    platform::CriticalSectionLock lock(*camera.lock);
    const bool wasRunning = camera.running;
    const bool live = camera.continuous;
    if (wasRunning) stopCapture(camera);
    change();
    if (wasRunning) beginCapture(camera, live);
    return 1;
}

// After a live setting was stored with its flag raised: during live capture, make the
// reader apply it soon. Family 2 ends its long-exposure wait; the other USB cameras end
// the running exposure and release a blocked read.
inline void wakeReader(Camera& camera)
{
    if (!liveCapture(camera)) return;
    if (isFamily2(camera.type)) {
        camera.longExposureWait = false;
    } else if (camera.transport != QCAM_TRANSPORT_GIGE) {
        cancelExposure(camera);
        abortRead(camera);
    }
}

}  // namespace qcam
