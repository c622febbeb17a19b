#include "ImageWriters.h"

#include "Messages.h"

#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <jpeglib.h>

namespace tqvorere {

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf exit;
};

void leaveCompression(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->exit, 1);
}

// Kept free of C++ objects with destructors: libjpeg errors leave through longjmp.
bool compress(FILE* file, const uint8_t* rgbTopDown, int width, int height, int quality)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = leaveCompression;
    if (setjmp(error.exit)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgbTopDown + static_cast<size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

int writeJpegFile(const std::string& path, const uint8_t* bgr, int width, int height, int quality)
{
    if (bgr == nullptr) {
        showMessage("No Image!");
        return 0;
    }
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(row * height);
    } catch (const std::bad_alloc&) {
        showMessage("memory is over!");
        return 0;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bgr + (height - 1 - y) * row;
        uint8_t* dst = rgb.data() + y * row;
        for (size_t i = 0; i < row; i += 3) {
            dst[i] = src[i + 2];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i];
        }
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        showMessage(formatText("JpegFile :\nCan't open %s\n", path.c_str()));
        return 0;
    }
    const bool written = compress(file, rgb.data(), width, height, effectiveJpegQuality(quality));
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        showMessage("Write Error");
        return 0;
    }
    return 1;
}

}  // namespace tqvorere
