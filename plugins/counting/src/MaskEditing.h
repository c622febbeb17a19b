#pragma once

#include <QColor>
#include <QPoint>
#include <opencv2/core.hpp>
#include <vector>

// Editing the mask by hand: the brush's disc, painting it, and trimming the whole mask.
namespace Tallomir {

// Tools of the operation panel.
enum Tool { kArrowTool = 0, kEraserTool = 1, kBrushTool = 2 };

// The brush of a size s: (s + 1) x (s + 1) cells, row after row, 1 inside the disc of
// diameter s centred on the block ((j - s/2)^2 + (i - s/2)^2 <= (s/2)^2), else 0.
std::vector<uchar> brushFootprint(int size);

// Paints the footprint with its top-left corner at the point, cells beyond the image
// skipped. Brush: mask 255 and the shown pixel in the mask colour; eraser: mask 0 and the
// shown pixel back to the source's. The shown image is three bytes per pixel in red, green,
// blue order (RGB888 rows, any stride) of the source's size; the source is one grey or three
// blue, green, red bytes. Returns false, painting nothing, when the sizes or formats do not
// fit together or the tool paints nothing.
bool paintFootprint(const std::vector<uchar>& footprint, int size, const QPoint& corner, int tool,
                    const QColor& maskColour, const cv::Mat& source, cv::Mat& mask, cv::Mat& shown);

// Shrinks (erodes) or expands (dilates) the mask by one step of the 3 x 3 cross; pixels
// beyond the image edge neither shrink nor grow it.
void trimMask(cv::Mat& mask, bool expand);

}  // namespace Tallomir
