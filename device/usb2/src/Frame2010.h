#pragma once

#include <cstdint>
#include <vector>

#include "AutoExposure.h"

// Frame arithmetic of the plug-ins on the 2010 form of the camera library.
namespace CameraDevice {

// The raw frame of the 2010 callback's first stage (rows of rowSamples samples, one byte
// each, or 16-bit little-endian words holding a 12-bit sample in bits 4 to 15) as an 8-bit
// mosaic of outputWidth samples a row, binned horizontally the way the library bins its
// mode: each 2f samples (f = rowSamples / outputWidth) give two, the mean of the samples f
// apart, so every sample keeps its colour. False, and out untouched, when the geometry
// does not fit (outputWidth not dividing rowSamples into an even group, no rows).
bool stageZeroMosaic(const std::uint8_t* frame, int rowSamples, int rows, bool wideSamples, int outputWidth,
                     std::vector<std::uint8_t>& out);

// libdc1394's colour-filter code of the 2010 build's mosaic: even rows G R G R at frame
// speed 0, R G R G at every other speed.
int zathBayerCode(int frameSpeed);

// The longest exposure the 2010 auto exposure assumes, in sensor rows.
inline constexpr int kMaxExposureRows2010 = 1050;

// One step of the software auto exposure on the 2010 form: fixed steps by the distance
// from the target, the exposure kept within 1..1050 rows.
AutoExposureDecision decideAutoExposure2010(int meanLuminance, int target, int currentRows);

}  // namespace CameraDevice
