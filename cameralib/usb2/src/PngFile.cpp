/*
 * Saves a camera image as PNG: PngFile::write makes a flipped copy in red-green-blue order, and
 * writeRows feeds it to libpng and returns null or a text naming the failed step. The target is
 * opened first, so a later failure leaves an empty or partial file behind.
 */
#include "PngFile.h"

#include "Messages.h"

#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <png.h>

namespace tqvorere {

namespace {

// Kept free of C++ objects with destructors: libpng errors leave through longjmp.
const char* writeRows(FILE* file, png_bytep* rows, int width, int height)
{
    // With no handlers given, libpng prints an error itself and jumps back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return "[write_png_file] png_create_write_struct failed";
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return "[write_png_file] png_create_info_struct failed";
    }
    // Volatile: it changes between setjmp and a longjmp back to it.
    const char* volatile stage = "[write_png_file] Error during init_io";
    // setjmp gives 0 when set up; a libpng error comes back here with another value, and stage
    // tells which step was running.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return stage;
    }
    png_init_io(png, file);
    stage = "[write_png_file] Error during writing header";
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    stage = "[write_png_file] Error during writing bytes";
    png_write_image(png, rows);
    stage = "[write_png_file] Error during end of write";
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}

}  // namespace

bool PngFile::write(const std::string& path, const uint8_t* bgr, int imageWidth, int imageHeight)
{
    width = imageWidth;
    height = imageHeight;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "[write_png_file] File %s could not be opened for writing\n", path.c_str());
        return false;
    }
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> rgb;
    std::vector<png_bytep> rows;
    try {
        rgb.resize(row * height);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        showMessage("memory is over!");
        std::fclose(file);
        return false;
    }
    for (int r = 0; r < height; ++r) {
        // The source starts with the bottom row: at height 480, output row 0 comes from source row
        // 479.
        const uint8_t* src = bgr + (height - 1 - r) * row;
        uint8_t* dst = rgb.data() + r * row;
        for (size_t i = 0; i < row; i += 3) {
            // Swaps the outer bytes of a pixel: 10, 20, 30 becomes 30, 20, 10.
            dst[i] = src[i + 2];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i];
        }
        rows[r] = dst;
    }
    // The row pointers lead into rgb, so both vectors must live until this returns.
    const char* failure = writeRows(file, rows.data(), width, height);
    std::fclose(file);
    if (failure != nullptr) {
        std::fprintf(stderr, "%s\n", failure);
        return false;
    }
    return true;
}

}  // namespace tqvorere
