#pragma once

// Conversions of what capture devices send into the RGB24 samples the grabber hands on:
// bottom-up rows of blue, green, red bytes, each padded to dibStride(width) bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include <platform/Export.h>

namespace platform::capture {

// Packed 4:2:2 Y0 U Y1 V (YUY2, V4L2's YUYV) with ITU-R BT.601 studio-range levels,
// top-down rows of `stride` bytes. False when the width is odd or the stride too short.
PLATFORM_EXPORT bool convertYuy2ToRgb24(const std::uint8_t* yuy2, int stride, int width, int height,
                                        std::uint8_t* rgb24);

// A JPEG image (motion-JPEG frames may leave out their Huffman tables) of exactly width
// by height pixels. False, with the reason in `error`, for a corrupt or truncated image or
// another size; the output is then undefined.
PLATFORM_EXPORT bool decodeMjpgToRgb24(const std::uint8_t* jpeg, std::size_t length, int width, int height,
                                       std::uint8_t* rgb24, std::string* error = nullptr);

// Top-down rows of blue, green, red bytes (V4L2's BGR24) of `stride` bytes each.
PLATFORM_EXPORT bool convertBgrTopDownToRgb24(const std::uint8_t* bgr, int stride, int width, int height,
                                              std::uint8_t* rgb24);

}  // namespace platform::capture
