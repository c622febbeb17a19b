#pragma once

#include <QColor>
#include <QString>
#include <opencv2/core.hpp>
#include <vector>

#include "MeasureRecord.h"

// Counting and measuring the objects of a mask.
namespace Tallomir {

// The outer contours of a mask's objects (holes and objects inside others are not
// separate objects), with the library's hierarchy. The mask is left as it is.
struct ObjectContours {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
};
ObjectContours findObjects(const cv::Mat& mask);

// What passes: objects whose quantity ("Area" or "Diameter"; any other lets nothing pass)
// lies in [minimum, maximum], a bound of 0 meaning none.
struct ObjectFilter {
    QString quantity;
    int minimum = 0;
    int maximum = 0;
};

// Measures every object: area (the contour polygon's, times ratio squared) and diameter
// (the smallest enclosing circle's, times ratio). The passing objects are numbered from 0
// in contour order, outlined on the picture in the outline colour and labelled with their
// number in black at the middle of their bounding box; their records are returned in
// that order.
std::vector<MeasureRecord> measureObjects(const ObjectContours& objects, double ratio, const ObjectFilter& filter,
                                          const QColor& outline, cv::Mat& picture);

}  // namespace Tallomir
