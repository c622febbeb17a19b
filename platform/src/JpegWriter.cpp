/*
 * Encodes a bottom-up BGR buffer, three bytes per pixel, as a JPEG file through libjpeg. The
 * public function opens the file, passes it to the encoder and closes it, and reports success only
 * when both encoding and closing worked. A fatal libjpeg error jumps back into the encoder, which
 * frees the compressor and returns false, so the file is closed on that path too.
 */
#include <platform/JpegWriter.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace platform {

namespace {

// manager must stay the first member: libjpeg keeps a pointer to it, which returnToWriter casts
// back to the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

[[noreturn]] void returnToWriter(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->recovery, 1);
}

void setDensity(jpeg_compress_struct& info, int dotsPerInch)
{
    if (dotsPerInch == 0)
        return;
    info.density_unit = 1;
    info.X_density = static_cast<UINT16>(dotsPerInch);
    info.Y_density = static_cast<UINT16>(dotsPerInch);
}

// Kept free of C++ objects with destructors: libjpeg errors leave through longjmp. The last
// row goes in first, so the file is top-down.
bool compress(FILE* file, const std::uint8_t* bgr, int width, int height, int dotsPerInch, int quality)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = returnToWriter;
    // Set before jpeg_create_compress, which can already fail and jump here.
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
    jpeg_set_defaults(&info);
    // Has to follow jpeg_set_defaults, which resets the density fields.
    setDensity(info, dotsPerInch);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    while (info.next_scanline < info.image_height) {
        // With height 3, next_scanline 0 picks buffer row 2 and next_scanline 2 picks row 0.
        JSAMPROW row = const_cast<JSAMPROW>(bgr + (static_cast<std::size_t>(height) - 1 - info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

JpegResult writeJpeg(const std::string& path, const std::uint8_t* bottomUpBgr, int width, int height, int dotsPerInch,
                     int quality)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return JpegResult::CannotOpen;
    const bool compressed = compress(file, bottomUpBgr, width, height, dotsPerInch, quality);
    // Buffered bytes may reach the disk only here, so a full disk can show up as a failed close.
    const bool closed = std::fclose(file) == 0;
    return compressed && closed ? JpegResult::Written : JpegResult::WriteFailed;
}

}  // namespace platform
