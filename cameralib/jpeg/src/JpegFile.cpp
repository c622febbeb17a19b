/*
 * Encodes a bottom-up BGR frame as a JPEG file through libjpeg. The public function checks the
 * frame, opens the file and turns the outcome into 1 or 0 with a message box, while `compress`
 * drives the library on the open file. A libjpeg error jumps back into `compress`, which frees the
 * encoder and returns false, so the file is closed on either path.
 */
#include <camerajpeg/JpegFile.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <platform/MessageBox.h>

namespace camerajpeg {

namespace {

// `manager` must stay the first member: libjpeg hands back a pointer to it, which is cast to the
// whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

// libjpeg's default handler ends the process, and a replacement must not return to the library.
[[noreturn]] void returnToWriter(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->recovery, 1);
}

// Kept free of C++ objects with destructors: libjpeg errors leave through longjmp. The
// bottom-up rows go in last row first, so the file is top-down.
bool compress(std::FILE* file, const std::uint8_t* bgr, int width, int height, int quality,
              std::optional<std::uint16_t> dotsPerInch)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = returnToWriter;
    // Set before the first call that can fail, since the jump needs a filled `recovery`.
    if (setjmp(error.recovery)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // Needs the input colour space set first, and resets the density, so that is written
    // afterwards.
    jpeg_set_defaults(&info);
    if (dotsPerInch) {
        info.density_unit = 1;
        info.X_density = *dotsPerInch;
        info.Y_density = *dotsPerInch;
    }
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    while (info.next_scanline < info.image_height) {
        // With 480 rows, scanline 0 reads row 479; jpeg_write_scanlines advances `next_scanline`.
        JSAMPROW row = const_cast<JSAMPROW>(bgr + (static_cast<std::size_t>(height) - 1 - info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

int writeJpegFile(const std::string& path, const std::uint8_t* bgr, int width, int height, int quality,
                  std::optional<std::uint16_t> dotsPerInch)
{
    if (!bgr) {
        platform::messageBox("No Image!", "");
        return 0;
    }
    if (width <= 0 || height <= 0)
        return 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        platform::messageBox("JpegFile :\nCan't open " + path + "\n", "");
        return 0;
    }
    const bool compressed = compress(file, bgr, width, height, std::clamp(quality, 1, 100), dotsPerInch);
    // Closing flushes buffered bytes, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    if (!compressed || !closed) {
        platform::messageBox("Write Error", "");
        return 0;
    }
    return 1;
}

}  // namespace camerajpeg
