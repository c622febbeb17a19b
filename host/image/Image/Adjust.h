#pragma once

#include <QImage>
#include <opencv2/core.hpp>

#include "ImageExport.h"

namespace Image {

// Grey stretching of 8-bit or 16-bit matrices with any number of channels: every element
// v becomes (v - low) x full / (high - low), rounded half up and limited to 0..full, where
// full is 255 or 65535. False, leaving the elements untouched, for another depth, an empty
// matrix, or levels outside 0 <= low < high <= full. In place (the matrix header shares
// the caller's elements) or from source into destination, which is (re)allocated to the
// source's size and type. Row bands run on every core.
IMAGE_EXPORT bool SetGrayStretching(cv::Mat matrix, int low, int high);
IMAGE_EXPORT bool SetGrayStretching(const cv::Mat& source, cv::Mat& destination, int low, int high);

// Colour corrections in place on RGB888 images; each returns false, leaving the image
// untouched, for a null image, another format or a value out of its range.
//
// brightness -100..100 shifts every sample by brightness x 255 / 200; contrast -100..100
// scales its distance from 127.5 by (100 + contrast) / 100 below 0 and by
// 100 / (100 - contrast) above (contrast 100 is a threshold at 127.5).
IMAGE_EXPORT bool SetBrightnessContrast(QImage& image, int brightness, int contrast);
// gamma 1..1000 in hundredths: v becomes 255 x (v / 255)^(100 / gamma); 100 leaves the
// image as it is.
IMAGE_EXPORT bool SetGamma(QImage& image, int gamma);
// hue -100..100 turns the hue by hue x 1.8 degrees; saturation -100..100 scales it by
// (100 + saturation) / 100, limited to full saturation.
IMAGE_EXPORT bool SetHueSaturation(QImage& image, int hue, int saturation);
// red, green, blue -255..255 are added to their channels, limited to 0..255.
IMAGE_EXPORT bool SetRGB(QImage& image, int red, int green, int blue);

}  // namespace Image
