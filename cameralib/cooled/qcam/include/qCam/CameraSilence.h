#pragma once

// A generic parameter of this build of qCam beside those of qCam.h, for the project's own
// device plug-in, which must tell a camera that is slow from one that sends nothing.
//
// qCamGetParam(handle, QCAM_PARAM_CAMERA_SILENCE, uint32_t* milliseconds) gives 0 and writes
// how long the running capture has waited for the camera: the time since the camera last
// sent data, not counting the time the capture spent on its own work (processing, or
// waiting to hand a frame on). It writes 0 once the capture has all the data it needs from
// the camera. It gives 1 when no capture runs (never started, stopped, or over). The
// parameter cannot be set.

#include <qCam/qCam.h>

enum {
    QCAM_PARAM_CAMERA_SILENCE = 0xF0,
};
