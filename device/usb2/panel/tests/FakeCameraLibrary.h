#pragma once

#include <cstdint>

// What the recording camera library reports.
constexpr int kFakeFrameWidth = 1280;
constexpr int kFakeFrameHeight = 960;
constexpr std::uint32_t kFakeRowMicroseconds = 100;
constexpr std::uint16_t kFakeMaxExposureRows = 4000;
constexpr int kFakeGains[3] = {120, 130, 140};
