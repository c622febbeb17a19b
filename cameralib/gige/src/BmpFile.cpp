// YR_SaveImg: a frame as an 8-bit grey (with palette) or 24-bit BMP file.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <platform/MessageBox.h>

#include <yrgige/YRGigE_WP.h>

#include "ExportCall.h"

namespace {

// Longest accepted file name, without the terminating null.
constexpr size_t kMaxNameChars = 259;

// Appends the low 16 bits, least significant byte first, the byte order BMP headers use whatever
// the host's own order is.
void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Low half first, so 1078 (0x436) becomes the bytes 36 04 00 00.
void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

}  // namespace

YRGIGE_API YR_STATUS YR_SaveImg(const uint8_t* data, const char* fileName, int width, int height, int size, int)
{
    return yrgige::exportCall("YR_SaveImg", YR_ERR_FAILED, [&]() -> YR_STATUS {
        if (fileName == nullptr)
            return YR_ERR_FAILED;
        // The scan stops after 260 characters, so an over-long name gets size 260 and fails the
        // length check below. The suffix test is case-sensitive and runs before the frame is
        // checked.
        const std::string name(fileName, strnlen(fileName, kMaxNameChars + 1));
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bmp") != 0) {
            platform::messageBox("just support *.bmp file for image saving!", "Error", platform::kMessageBoxIconError);
            return YR_ERR_FAILED;
        }
        // A frame the header cannot describe is refused rather than written wrongly.
        if (name.size() > kMaxNameChars || data == nullptr || width <= 0 || height <= 0)
            return YR_ERR_FAILED;
        // Widened before multiplying, so the product is not computed in int.
        const size_t pixels = size_t(width) * size_t(height);
        // The size selects the format: 640 x 480 takes 307200 bytes as grey or 921600 as colour.
        if (size_t(size) != pixels && size_t(size) != 3 * pixels)
            return YR_ERR_FAILED;
        const int channels = size_t(size) == pixels ? 1 : 3;
        const size_t rowBytes = size_t(width) * channels;
        // BMP rows fill whole 4-byte units: a grey row of 5 bytes takes 8 in the file, a colour
        // row of 15 takes 16.
        const size_t paddedRow = (rowBytes + 3) / 4 * 4;
        // Headers of 14 + 40 bytes, plus 256 palette entries of 4 bytes for grey.
        const uint32_t pixelOffset = channels == 1 ? 1078 : 54;

        std::vector<uint8_t> header;
        header.push_back('B');
        header.push_back('M');
        put32(header, uint32_t(pixelOffset + paddedRow * height));
        put32(header, 0);
        put32(header, pixelOffset);
        put32(header, 40);
        put32(header, uint32_t(width));
        put32(header, uint32_t(height));
        put16(header, 1);
        put16(header, uint32_t(8 * channels));
        // Among these zero fields, compression 0 means uncompressed and a colour count of 0 means
        // the full palette.
        for (int i = 0; i < 6; ++i)
            put32(header, 0);
        if (channels == 1)
            for (uint32_t i = 0; i < 256; ++i)
                put32(header, i | i << 8 | i << 16);

        // Opened after the checks, so a refused call leaves an existing file untouched.
        FILE* file = std::fopen(name.c_str(), "wb");
        if (file == nullptr)
            return YR_ERR_FAILED;
        bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
        const uint8_t padding[3] = {0, 0, 0};
        // The first short write ends the loop. With no padding due, fwrite returns 0, which equals
        // the expected count.
        for (int row = 0; row < height && written; ++row)
            written = std::fwrite(data + row * rowBytes, 1, rowBytes, file) == rowBytes &&
                      std::fwrite(padding, 1, paddedRow - rowBytes, file) == paddedRow - rowBytes;
        // fclose stands first so that the file is closed after a failed write too; a failed close
        // also counts as failure.
        return std::fclose(file) == 0 && written ? YR_SUCCESS : YR_ERR_FAILED;
    });
}
