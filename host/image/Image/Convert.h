#pragma once

#include <QImage>
#include <opencv2/core.hpp>

#include "ImageExport.h"

namespace Image {

// Channel order arguments of CvMat2Qimage.
constexpr int kChannelsAsTheyLie = 0;
constexpr int kChannelsBgr = 1;

// A matrix over the image's pixels, without a copy where OpenCV can address them:
// Grayscale8 and grey-palette Indexed8 give CV_8UC1, Grayscale16 CV_16UC1, RGB888
// CV_8UC3 in red, green, blue order, RGB32 and ARGB32 CV_8UC4 in blue, green, red, alpha
// order (the bytes as they lie). The matrix keeps the image's row stride; it shares the
// pixels, so it is valid only while the image lives, and writing through it changes the
// image. Every other format is converted to RGB888 first, into a matrix of its own. A
// null image gives an empty matrix.
IMAGE_EXPORT cv::Mat Qimage2CvMat(const QImage& image);

// An image of an 8-bit or 16-bit matrix with one, three or four channels: one channel
// gives Grayscale8, three RGB888, four ARGB32; 16-bit elements are scaled to 8 bits.
// channelOrder kChannelsBgr: the channels are in OpenCV's blue, green, red order and are
// exchanged; kChannelsAsTheyLie: they are taken in the order of the image format. An
// 8-bit matrix taken as it lies whose rows are 4-byte aligned is shared, not copied (the
// image keeps the matrix's data alive). A matrix of another type gives a null image.
IMAGE_EXPORT QImage CvMat2Qimage(const cv::Mat& matrix, int channelOrder = kChannelsBgr);

}  // namespace Image
