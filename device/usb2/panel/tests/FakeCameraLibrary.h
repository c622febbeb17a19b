#pragma once

#include <cstdint>

// What the recording camera library reports.
constexpr int kFakeFrameWidth = 1280;
constexpr int kFakeFrameHeight = 960;
constexpr std::uint32_t kFakeRowMicroseconds = 100;
constexpr std::uint16_t kFakeMaxExposureRows = 4000;
constexpr int kFakeGains[3] = {120, 130, 140};

// The same library in the 2010 form: the Zath camera in its 1280 x 980 mode at super speed
// (120 us a row), the Ombr camera in its one mode.
constexpr int kFakeZathWidth = 1280;
constexpr int kFakeZathHeight = 980;
constexpr int kFakeOmbrWidth = 1360;
constexpr int kFakeOmbrHeight = 1024;
constexpr std::uint32_t kFake2010RowMicroseconds = 120;
constexpr std::uint16_t kFake2010MaxExposureRows = 1060;
