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
// in contour order; their records are returned in that order. The picture becomes a copy of
// the base (three 8-bit channels; its buffer is reused when it has the size) with, object by
// object, the outline in the outline colour (as cv::polylines draws it) and the number in
// black at the middle of the bounding box (as cv::putText draws it, Hershey plain, scale 1;
// a label that reaches past the image's edge keeps the strokes it has inside).
// An empty base draws nothing.
std::vector<MeasureRecord> measureObjects(const ObjectContours& objects, double ratio, const ObjectFilter& filter,
                                          const QColor& outline, const cv::Mat& base, cv::Mat& picture);

}  // namespace Tallomir
