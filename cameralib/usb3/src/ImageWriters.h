#pragma once

// Image files of both driver models. Every writer takes a 24-bit frame as the library's
// processing makes it: blue, green, red bytes, rows bottom-up, each width x 3 bytes.

#include <cstdint>
#include <string>

#include <camerajpeg/JpegFile.h>

namespace vantri {

// File-type bits of the capture and save operations of both driver models.
enum FileType { kFileJpeg = 1, kFileBmp = 2, kFileRaw = 4, kFilePng = 8 };

enum class WriteResult { Written, CannotCreate, WriteFailed };

// Standard 8-bit RGB PNG, rows top-down, libpng's default compression and filters.
// Reentrant. Failures are also reported in the platform log.
WriteResult writePngFile(const std::string& path, const uint8_t* bgr, int width, int height);

// Baseline JFIF, quality clamped to 1..100, density in dots per inch. 1 written, 0 failed
// (after a message box: "No Image!", "JpegFile :\nCan't open <path>\n" or "Write Error").
inline int writeJpegFile(const std::string& path, const uint8_t* bgr, int width, int height, int dpi, int quality)
{
    return camerajpeg::writeJpegFile(path, bgr, width, height, quality, static_cast<uint16_t>(dpi));
}

// BMP with its two headers written here; rows padded with zeros to 4 bytes, in the order
// handed over. A file whose pixels cannot be written is deleted.
WriteResult writeBmpFile(const std::string& path, const uint8_t* bgr, int width, int height, int dpi);

// BMP pixels per metre: dots per inch times the single-precision 39.37, truncated.
int32_t pixelsPerMetre(int dpi);

}  // namespace vantri
