#pragma once

// Exported for the layer's tests.

#include <cstdint>
#include <optional>

#include <platform/Export.h>
#include <platform/capture/MediaFormat.h>

namespace platform::capture {

// The subtype of a V4L2 pixel format that the layer can hand on as RGB24 (YUYV as YUY2,
// MJPEG and JPEG as MJPG, BGR24 as RGB24); none for any other.
PLATFORM_EXPORT std::optional<Guid> subtypeOfPixelFormat(std::uint32_t pixelFormat);
// The V4L2 pixel format to ask for a subtype; none for a subtype without one.
PLATFORM_EXPORT std::optional<std::uint32_t> pixelFormatOfSubtype(const Guid& subtype);

// Converts one V4L2 buffer of `used` bytes in `pixelFormat` into RGB24; false for a short
// or corrupt buffer.
PLATFORM_EXPORT bool convertV4l2Buffer(std::uint32_t pixelFormat, const std::uint8_t* data, std::size_t used, int stride,
                       int width, int height, std::uint8_t* rgb24);

}  // namespace platform::capture
