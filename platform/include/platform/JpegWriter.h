#pragma once

#include <cstdint>
#include <string>

#include <platform/Export.h>

namespace platform {

enum class JpegResult { Written, CannotOpen, WriteFailed };

// Writes a baseline JFIF file from a 24-bit frame as the camera libraries hand it over:
// blue, green, red bytes, rows bottom-up (a device-independent bitmap), width x 3 bytes a
// row. The file is top-down RGB. `dotsPerInch` 0 leaves libjpeg's default density (no unit,
// aspect 1:1). Reentrant: each call keeps its libjpeg state to itself.
PLATFORM_EXPORT JpegResult writeJpeg(const std::string& path, const std::uint8_t* bottomUpBgr, int width,
                                     int height, int dotsPerInch, int quality);

}  // namespace platform
