/*
 * Maps V4L2 pixel formats to media subtypes and back through one table, and converts a captured
 * buffer to RGB24 according to its pixel format. A format added to the table needs a case in
 * convertV4l2Buffer() as well, since the capture device reports that it delivers RGB24 for
 * whatever the table knows.
 */
#include "V4l2Formats.h"

#include <linux/videodev2.h>

#include <platform/capture/FrameConversion.h>

namespace platform::capture {

namespace {

struct FormatPair {
    std::uint32_t pixelFormat;
    Guid subtype;
};

// The first pixel format of a subtype is the one asked for.
constexpr FormatPair kFormats[] = {
    {V4L2_PIX_FMT_YUYV, kSubtypeYuy2},
    {V4L2_PIX_FMT_MJPEG, kSubtypeMjpg},
    {V4L2_PIX_FMT_JPEG, kSubtypeMjpg},
    {V4L2_PIX_FMT_BGR24, kSubtypeRgb24},
};

}  // namespace

std::optional<Guid> subtypeOfPixelFormat(std::uint32_t pixelFormat)
{
    for (const FormatPair& pair : kFormats) {
        if (pair.pixelFormat == pixelFormat)
            return pair.subtype;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> pixelFormatOfSubtype(const Guid& subtype)
{
    // MJPG stands in two rows and the search stops at the first, so it asks for MJPEG and not for
    // JPEG.
    for (const FormatPair& pair : kFormats) {
        if (pair.subtype == subtype)
            return pair.pixelFormat;
    }
    return std::nullopt;
}

bool convertV4l2Buffer(std::uint32_t pixelFormat, const std::uint8_t* data, std::size_t used, int stride, int width,
                       int height, std::uint8_t* rgb24)
{
    // A 640 x 480 YUYV frame with a stride of 1280 needs 614400 bytes; a shorter buffer is refused
    // before the converter could read past its end.
    const std::size_t frameBytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV:
        return used >= frameBytes && convertYuy2ToRgb24(data, stride, width, height, rgb24);
    case V4L2_PIX_FMT_BGR24:
        return used >= frameBytes && convertBgrTopDownToRgb24(data, stride, width, height, rgb24);
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        // Compressed frames vary in length, so no least size applies; the decoder gets the used
        // byte count instead.
        return decodeMjpgToRgb24(data, used, width, height, rgb24);
    default:
        return false;
    }
}

}  // namespace platform::capture
