#pragma once

// The library's functions behind its exports, for callers inside the library: the generic
// parameters and the automatic exposure call them without entering the export frame again.

#include <cstdint>

#include <qCam/qCam.h>

namespace qcam::api {

std::uint8_t setMode(qCamHandle handle, std::uint8_t mode);
std::uint8_t setExposure(qCamHandle handle, double milliseconds);
std::uint8_t setGain(qCamHandle handle, std::uint8_t gain);
std::uint8_t setAutoExposure(qCamHandle handle, std::uint8_t on);
std::uint8_t setAeCompensation(qCamHandle handle, std::int32_t value);
std::uint8_t setLiveFrameSize(qCamHandle handle, std::uint32_t width, std::uint32_t height);

}  // namespace qcam::api
