/*
 * Turns YUY2, top-down BGR and JPEG images into bottom-up rows in a buffer the caller owns, which
 * must hold dibStride(width) * height bytes. The two raw formats go through OpenCV and are turned
 * over by a vertical flip. JPEG goes through libjpeg, which writes each row straight to its final
 * place and whose errors come back by longjmp.
 */
#include <platform/capture/FrameConversion.h>

#include <platform/capture/MediaFormat.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <jpeglib.h>

namespace platform::capture {

namespace {

// The output as OpenCV sees it: top-down rows, so a vertical flip puts them bottom-up.
cv::Mat outputImage(std::uint8_t* rgb24, int width, int height)
{
    return cv::Mat(height, width, CV_8UC3, rgb24, static_cast<size_t>(dibStride(width)));
}

// The manager must stay the first member: libjpeg hands back a pointer to it, and onJpegError
// casts that to the whole struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf failed;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, so this jumps back to the setjmp in
// decodeMjpgToRgb24 once the message is saved.
void onJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->failed, 1);
}

// libjpeg reports a truncated or damaged stream as warnings and goes on with grey data.
void onJpegWarning(j_common_ptr info, int level)
{
    // Warnings have level -1; levels from 0 up are trace messages and are ignored.
    if (level < 0)
        ++info->err->num_warnings;
}

}  // namespace

bool convertYuy2ToRgb24(const std::uint8_t* yuy2, int stride, int width, int height, std::uint8_t* rgb24)
{
    if (width <= 0 || height <= 0 || width % 2 != 0 || stride < width * 2)
        return false;
    const cv::Mat packed(height, width, CV_8UC2, const_cast<std::uint8_t*>(yuy2), static_cast<size_t>(stride));
    cv::Mat topDown;
    cv::cvtColor(packed, topDown, cv::COLOR_YUV2BGR_YUY2);
    cv::Mat output = outputImage(rgb24, width, height);
    // The output already has the right size and type, so OpenCV writes into rgb24 and does not
    // allocate.
    cv::flip(topDown, output, 0);
    return true;
}

bool convertBgrTopDownToRgb24(const std::uint8_t* bgr, int stride, int width, int height, std::uint8_t* rgb24)
{
    if (width <= 0 || height <= 0 || stride < width * 3)
        return false;
    const cv::Mat topDown(height, width, CV_8UC3, const_cast<std::uint8_t*>(bgr), static_cast<size_t>(stride));
    cv::Mat output = outputImage(rgb24, width, height);
    cv::flip(topDown, output, 0);
    return true;
}

bool decodeMjpgToRgb24(const std::uint8_t* jpeg, std::size_t length, int width, int height, std::uint8_t* rgb24,
                       std::string* error)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.emit_message = onJpegWarning;
    const auto fail = [&](const char* reason) {
        if (error)
            *error = reason;
        jpeg_destroy_decompress(&info);
        return false;
    };
    jpeg_create_decompress(&info);
    // Reached a second time, with a nonzero result, after onJpegError. Keep objects with
    // destructors out of the code below, as the jump would skip them.
    if (setjmp(errors.failed))
        return fail(errors.message);
    if (jpeg == nullptr || length == 0)
        return fail("empty JPEG image");
    jpeg_mem_src(&info, jpeg, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    // Set after the header is read, because jpeg_read_header puts the default colour space here.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    // Checked before the first row is written, so a larger image cannot run past the end of rgb24.
    if (static_cast<int>(info.output_width) != width || static_cast<int>(info.output_height) != height ||
        info.output_components != 3)
        return fail("JPEG image of another size than the stream's");
    const int stride = dibStride(width);
    while (info.output_scanline < info.output_height) {
        // With a height of 480, scanline 0 goes to row 479 and scanline 479 to row 0.
        JSAMPROW row = rgb24 + static_cast<size_t>(height - 1 - static_cast<int>(info.output_scanline)) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    if (errors.manager.num_warnings > 0)
        return fail("corrupt or truncated JPEG image");
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace platform::capture
