/*
 * Passes pixels between QImage and cv::Mat, sharing memory where the layouts agree and copying
 * otherwise. Towards OpenCV, known formats get a header over the image's bytes, and the rest go
 * through an RGB888 copy. Towards Qt, a suitably aligned 8-bit matrix is lent to the image, which
 * then holds a reference to it; other accepted matrices are scaled or reordered into a new image.
 */
#include "Image/Convert.h"

#include <opencv2/imgproc.hpp>

namespace {

// A header over the image's own bytes: valid while the image lives.
cv::Mat wrapImage(const QImage& image, int type)
{
    // constBits() does not detach, so no copy is made. The cast is needed because cv::Mat takes a
    // non-const pointer.
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

// Index bytes can stand for grey levels only if entry i is grey i, which isGrayscale() checks, and
// if all 256 indices have an entry.
bool isGreyPalette(const QImage& image)
{
    return image.format() == QImage::Format_Indexed8 && image.isGrayscale() && image.colorCount() == 256
           && image.color(0) == qRgb(0, 0, 0) && image.color(255) == qRgb(255, 255, 255);
}

QImage::Format formatForChannels(int channels)
{
    switch (channels) {
    case 1:
        return QImage::Format_Grayscale8;
    case 3:
        return QImage::Format_RGB888;
    case 4:
        return QImage::Format_ARGB32;
    default:
        return QImage::Format_Invalid;
    }
}

void releaseMatrix(void* matrix)
{
    delete static_cast<cv::Mat*>(matrix);
}

}  // namespace

namespace Image {

cv::Mat Qimage2CvMat(const QImage& image)
{
    if (image.isNull())
        return cv::Mat();
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        return wrapImage(image, CV_8UC1);
    case QImage::Format_Grayscale16:
        return wrapImage(image, CV_16UC1);
    case QImage::Format_RGB888:
        return wrapImage(image, CV_8UC3);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    // Premultiplied pixels are passed as they lie, with the colours still multiplied by alpha.
    case QImage::Format_ARGB32_Premultiplied:
        return wrapImage(image, CV_8UC4);
    default:
        break;
    }
    if (isGreyPalette(image))
        return wrapImage(image, CV_8UC1);
    const QImage converted = image.convertToFormat(QImage::Format_RGB888);
    // The clone is needed because `converted` and its pixels go away on return.
    return wrapImage(converted, CV_8UC3).clone();
}

QImage CvMat2Qimage(const cv::Mat& matrix, int channelOrder)
{
    const int depth = matrix.depth();
    const QImage::Format format = formatForChannels(matrix.channels());
    if (matrix.empty() || matrix.dims != 2 || (depth != CV_8U && depth != CV_16U) || format == QImage::Format_Invalid)
        return QImage();
    // Four channels in blue, green, red, alpha order lie as ARGB32 does: only three swap.
    const bool swap = channelOrder == kChannelsBgr && matrix.channels() == 3;
    // QImage expects 32-bit aligned rows in a buffer it is given. An RGB row of 4 pixels (12
    // bytes) qualifies, a tightly packed one of 5 (15 bytes) does not.
    if (depth == CV_8U && !swap && matrix.step % 4 == 0 && reinterpret_cast<quintptr>(matrix.data) % 4 == 0) {
        // This heap header holds a reference to the matrix data until the last image sharing the
        // buffer is gone and Qt calls releaseMatrix.
        auto* kept = new cv::Mat(matrix);
        return QImage(kept->data, kept->cols, kept->rows, static_cast<qsizetype>(kept->step), format,
                      &releaseMatrix, kept);
    }
    QImage image(matrix.cols, matrix.rows, format);
    if (image.isNull())
        return image;
    cv::Mat target(image.height(), image.width(), CV_8UC(matrix.channels()), image.bits(),
                   static_cast<size_t>(image.bytesPerLine()));
    cv::Mat eightBit = matrix;
    // The factor is 1 / 257, so 65535 becomes 255 and 32896 becomes 128. The differing type makes
    // convertTo allocate, which leaves the caller's matrix alone.
    if (depth == CV_16U)
        matrix.convertTo(eightBit, CV_8U, 255.0 / 65535.0);
    if (swap)
        cv::cvtColor(eightBit, target, cv::COLOR_BGR2RGB);
    else
        eightBit.copyTo(target);
    return image;
}

}  // namespace Image
