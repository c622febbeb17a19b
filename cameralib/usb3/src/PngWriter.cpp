/*
 * Writes one bottom-up blue-green-red image to a PNG file with libpng, eight bits per channel and
 * without alpha. A PngWrite on the stack holds the file and the libpng structures, so an early
 * return frees what exists by then. An error inside the libpng write calls jumps back to the
 * setjmp and becomes WriteFailed.
 */
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <platform/Log.h>

#include "ImageWriters.h"

namespace vantri {

namespace {

void report(const std::string& text)
{
    platform::writeLog("[write_png_file] " + text);
}

// Owns the libpng structures and the file of one write; all state stays per call.
struct PngWrite {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite()
    {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file)
            std::fclose(file);
    }
};

}  // namespace

WriteResult writePngFile(const std::string& path, const uint8_t* bgr, int width, int height)
{
    PngWrite write;
    write.file = std::fopen(path.c_str(), "wb");
    if (!write.file) {
        report("File " + path + " could not be opened for writing");
        return WriteResult::CannotCreate;
    }
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!write.png) {
        report("png_create_write_struct failed");
        return WriteResult::WriteFailed;
    }
    write.info = png_create_info_struct(write.png);
    if (!write.info) {
        report("png_create_info_struct failed");
        return WriteResult::WriteFailed;
    }
    // File row r is input row height - 1 - r; libpng swaps blue and red as it writes.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // Input rows are packed without padding: with width 2 and height 3, file row 0 starts at byte
    // 12 of the input.
    for (int row = 0; row < height; ++row)
        rows[static_cast<size_t>(row)] =
            const_cast<png_bytep>(bgr + static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width) * 3);
    // Has to run before the write calls that may jump here; rows is built above it so that a jump
    // skips no destructor.
    if (setjmp(png_jmpbuf(write.png))) {
        report("Error during writing bytes");
        return WriteResult::WriteFailed;
    }
    png_init_io(write.png, write.file);
    png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write.png, write.info);
    png_set_bgr(write.png);
    png_write_image(write.png, rows.data());
    png_write_end(write.png, nullptr);
    // Forces buffered bytes out while a failure can still be returned; the destructor does not
    // look at the result of fclose.
    if (std::fflush(write.file) != 0) {
        report("Error during end of write");
        return WriteResult::WriteFailed;
    }
    return WriteResult::Written;
}

}  // namespace vantri
