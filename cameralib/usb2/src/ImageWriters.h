#pragma once

#include <cstdint>
#include <string>

#include <camerajpeg/JpegFile.h>

namespace tqvorere {

// 24-bit BMP of a blue-green-red image whose rows run bottom to top; rows are padded to
// 4 bytes in the file. 1, or -6 after "can't create file".
int writeBmpFile(const std::string& path, const uint8_t* bgr, int width, int height);

// The raw frame without header. 1, or -6 after "can't create file".
int writeRawFile(const std::string& path, const uint8_t* raw, int width, int height);

// The JPEG quality actually used for a requested value.
int effectiveJpegQuality(int requested);

// Baseline JPEG of a bottom-up blue-green-red image, without a density. 1, or 0 after a
// message.
inline int writeJpegFile(const std::string& path, const uint8_t* bgr, int width, int height, int quality)
{
    return camerajpeg::writeJpegFile(path, bgr, width, height, effectiveJpegQuality(quality), std::nullopt);
}

}  // namespace tqvorere
