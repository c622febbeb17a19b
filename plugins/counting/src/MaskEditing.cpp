/*
 * Builds a round brush, stamps it into the mask and the shown picture together, and thins or
 * thickens a whole mask. paintFootprint() must get the cells together with the size that
 * brushFootprint() made them for, or it refuses the stamp.
 */
#include "MaskEditing.h"

#include <opencv2/imgproc.hpp>

namespace Tallomir {

std::vector<uchar> brushFootprint(int size)
{
    const int side = size + 1;
    std::vector<uchar> cells(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    // Size 2 gives 3 x 3 cells with r = 1: the middle and its four direct neighbours become 1,
    // while the corners, at squared distance 2, stay 0.
    const double r = size / 2.0;
    for (int i = 0; i <= size; ++i)
        for (int j = 0; j <= size; ++j)
            cells[static_cast<size_t>(i * side + j)] = (j - r) * (j - r) + (i - r) * (i - r) <= r * r ? 1 : 0;
    return cells;
}

bool paintFootprint(const std::vector<uchar>& footprint, int size, const QPoint& corner, int tool,
                    const QColor& maskColour, const cv::Mat& source, cv::Mat& mask, cv::Mat& shown)
{
    const int side = size + 1;
    // Every check comes before the first write, because the at<>() calls below address pixels by
    // the types and sizes tested here.
    if ((tool != kBrushTool && tool != kEraserTool) || footprint.size() != static_cast<size_t>(side) * side
        || source.depth() != CV_8U || (source.channels() != 1 && source.channels() != 3)
        || shown.type() != CV_8UC3 || shown.size() != source.size() || mask.type() != CV_8UC1
        || mask.size() != source.size())
        return false;
    const cv::Vec3b marked(static_cast<uchar>(maskColour.red()), static_cast<uchar>(maskColour.green()),
                           static_cast<uchar>(maskColour.blue()));
    for (int i = 0; i < side; ++i) {
        const int y = corner.y() + i;
        if (y < 0 || y >= source.rows)
            continue;
        for (int j = 0; j < side; ++j) {
            const int x = corner.x() + j;
            if (x < 0 || x >= source.cols || !footprint[static_cast<size_t>(i * side + j)])
                continue;
            if (tool == kBrushTool) {
                mask.at<uchar>(y, x) = 255;
                shown.at<cv::Vec3b>(y, x) = marked;
            } else {
                mask.at<uchar>(y, x) = 0;
                if (source.channels() == 1) {
                    const uchar v = source.at<uchar>(y, x);
                    shown.at<cv::Vec3b>(y, x) = cv::Vec3b(v, v, v);
                } else {
                    // The source has blue first and the shown image red first, so the outer bytes
                    // change places.
                    const cv::Vec3b& bgr = source.at<cv::Vec3b>(y, x);
                    shown.at<cv::Vec3b>(y, x) = cv::Vec3b(bgr[2], bgr[1], bgr[0]);
                }
            }
        }
    }
    return true;
}

void trimMask(cv::Mat& mask, bool expand)
{
    // An ellipse of 3 x 3 is a cross, so a lone pixel grows to five when expanded and vanishes
    // when shrunk.
    const cv::Mat cross = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3), cv::Point(1, 1));
    if (expand)
        cv::dilate(mask, mask, cross, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    else
        cv::erode(mask, mask, cross, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
}

}  // namespace Tallomir
