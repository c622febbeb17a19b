#pragma once

// Baseline JFIF files of the camera libraries' 24-bit frames: blue, green, red bytes, rows
// bottom-up, each width x 3 bytes. The file's rows run top-down.

#include <cstdint>
#include <optional>
#include <string>

namespace camerajpeg {

// Writes the frame at a quality clamped to 1..100. With a density, the file gives it in
// dots per inch; without, it gives JFIF's 1:1 pixel aspect. 1 written, 0 failed: a frame
// without pixels writes nothing, other failures after a message box ("No Image!",
// "JpegFile :\nCan't open <path>\n" or "Write Error").
int writeJpegFile(const std::string& path, const std::uint8_t* bgr, int width, int height, int quality,
                  std::optional<std::uint16_t> dotsPerInch);

}  // namespace camerajpeg
