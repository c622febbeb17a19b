#pragma once

#include <zel/pipeline.h>

#include "CameraSettings.h"

namespace CameraDevice {

// The kit pipeline's parameters for one frame of a profile: colour values in hundredths,
// the model's Bayer pattern, and the mean luminance when auto exposure is on.
zel::CameraPipelineParameters kitParameters(const CameraSettings& profile, int bayerCode);

// Switches one-shot white balance on in the parameters: mode 0 the whole image, 1 the
// white point (frame coordinates).
void requestKitWhiteBalance(zel::CameraPipelineParameters& parameters, int mode, int awbMethod,
                            int whitePointX, int whitePointY);

}  // namespace CameraDevice
