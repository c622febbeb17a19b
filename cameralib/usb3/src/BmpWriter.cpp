/*
 * Writes a 24-bit BMP from tightly packed blue-green-red rows: 54 header bytes, then the rows in
 * the order given, each padded to a multiple of four bytes. A failed write or close removes the
 * partial file.
 */
#include <cstdio>
#include <vector>

#include "ImageWriters.h"

namespace vantri {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

void putWord(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putDword(std::vector<uint8_t>& out, uint32_t value)
{
    putWord(out, static_cast<uint16_t>(value));
    putWord(out, static_cast<uint16_t>(value >> 16));
}

std::vector<uint8_t> bmpHeaders(int width, int height, uint32_t rowBytes, int dpi)
{
    std::vector<uint8_t> header;
    header.reserve(kFileHeaderSize + kInfoHeaderSize);
    header.push_back('B');
    header.push_back('M');
    putDword(header, rowBytes * static_cast<uint32_t>(height) + kFileHeaderSize + kInfoHeaderSize);
    putWord(header, 0);
    putWord(header, 0);
    putDword(header, kFileHeaderSize + kInfoHeaderSize);
    putDword(header, kInfoHeaderSize);
    putDword(header, static_cast<uint32_t>(width));
    // A positive height marks the image as bottom-up, so the first row of the input is shown at
    // the bottom.
    putDword(header, static_cast<uint32_t>(height));
    putWord(header, 1);
    putWord(header, 24);
    putDword(header, 0);
    putDword(header, 0);
    putDword(header, static_cast<uint32_t>(pixelsPerMetre(dpi)));
    putDword(header, static_cast<uint32_t>(pixelsPerMetre(dpi)));
    putDword(header, 0);
    putDword(header, 0);
    return header;
}

}  // namespace

int32_t pixelsPerMetre(int dpi)
{
    // The cast truncates: 96 dpi gives about 3779.52 and is stored as 3779.
    return static_cast<int32_t>(dpi * static_cast<double>(39.37f));
}

WriteResult writeBmpFile(const std::string& path, const uint8_t* bgr, int width, int height, int dpi)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return WriteResult::CannotCreate;
    const size_t pixelBytes = static_cast<size_t>(width) * 3;
    // Five pixels take 15 bytes and are padded to 16. Four pixels take 12 and need no padding, in
    // which case the zero-length write below returns 0 and still matches.
    const uint32_t rowBytes = static_cast<uint32_t>((pixelBytes + 3) / 4 * 4);
    const std::vector<uint8_t> header = bmpHeaders(width, height, rowBytes, dpi);
    bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    const uint8_t padding[3] = {0, 0, 0};
    const size_t paddingBytes = rowBytes - pixelBytes;
    for (int row = 0; written && row < height; ++row) {
        written = std::fwrite(bgr + static_cast<size_t>(row) * pixelBytes, 1, pixelBytes, file) == pixelBytes &&
                  std::fwrite(padding, 1, paddingBytes, file) == paddingBytes;
    }
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its own failure counts too, since buffered data may be flushed there.
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::remove(path.c_str());
        return WriteResult::WriteFailed;
    }
    return WriteResult::Written;
}

}  // namespace vantri
