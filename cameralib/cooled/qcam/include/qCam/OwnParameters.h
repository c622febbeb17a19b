#pragma once

// Generic parameters of this build of qCam beside those of qCam.h, for the project's own
// device plug-in, which must tell a camera that is slow from one that sends nothing, bound
// its wait for a single frame, tell a single frame that lacked packets from a whole one, and
// tell a camera that was pulled out and is not back. None of them can be set.
//
// qCamGetParam(handle, QCAM_PARAM_CAMERA_SILENCE, uint32_t* milliseconds) gives 0 and writes
// how long the running capture has waited for the camera: the time since the camera last
// sent data, not counting the time the capture spent on its own work (its start until it
// asked the camera to stream, processing, or waiting to hand a frame on). It writes 0 once
// the capture has all the data it needs from the camera. It gives 1 when no capture runs
// (never started, stopped, or over).
//
// qCamGetParam(handle, QCAM_PARAM_PACKETS_MISSING, uint32_t* packets) gives 0 and writes how
// many packets the single frame that the last capture handed on lacked (their places blank),
// 0 for a whole one and before the capture has handed one on. Only a GigE camera of the first
// road hands on a single frame that lacks packets.
//
// qCamGetParam(handle, QCAM_PARAM_SINGLE_FRAME_BOUND, uint32_t* milliseconds) gives 0 and
// writes the longest a single frame at the current settings may take from qCamBeginCapture
// to its hand-out however slowly the camera sends: a few of its frame times at the exposure
// (the frames a start drops and those it averages, each read out at a slow link's pace) and
// a margin for a loaded machine.
//
// qCamGetParam(handle, QCAM_PARAM_FRAMES_COLLECTED, uint32_t* frames) gives 0 and writes how
// many raw frames the running or last capture collected from the camera and handed to its
// processing (a frame the client never took counts; one the camera sent that the capture could
// not make whole does not): beside the frames the camera sent, what the link and the capture
// lost of them, whatever the client took.
//
// qCamGetParam(handle, QCAM_PARAM_CAMERA_UNPLUGGED, uint8_t* unplugged) gives 0 and writes 1
// when a capture of a USB camera found it pulled out, or qCamBeginCapture found a Cypress-USB
// camera pulled out, and it has not been reached again since, else 0. Once it is plugged in
// again where it was, the capture running reaches it again by itself (it tries once a second,
// idle between), as does the next qCamBeginCapture, and it then takes every setting anew;
// plugged in elsewhere, or not at all, it stays unplugged until qCamInit lists it again.

#include <qCam/qCam.h>

enum {
    QCAM_PARAM_CAMERA_SILENCE = 0xF0,
    QCAM_PARAM_PACKETS_MISSING = 0xF1,
    QCAM_PARAM_SINGLE_FRAME_BOUND = 0xF2,
    QCAM_PARAM_CAMERA_UNPLUGGED = 0xF3,
    QCAM_PARAM_FRAMES_COLLECTED = 0xF4,
};
