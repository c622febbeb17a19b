#pragma once

namespace CameraDevice {

// One step of the software auto exposure of the kit path: from the frame's mean
// luminance, the target and the camera's exposure (in sensor rows), what to change.
struct AutoExposureDecision {
    int step = 0;        // rows moved; 0 leaves the exposure as it is
    int newRows = 0;     // the exposure after the step, clamped to 1..maxRows
    int gainChange = 0;  // +2 at the longest exposure, -2 at the shortest
    bool runOver = false;  // luminance and target 255 or more apart: nothing to learn
};

AutoExposureDecision decideAutoExposure(int meanLuminance, int target, int maxRows, int currentRows);

}  // namespace CameraDevice
