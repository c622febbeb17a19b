#pragma once

#include <QImage>

#include <algorithm>

// Mean red, green and blue over a square of a shown frame around a point; the part of the
// square off the frame is left out.
struct MeanColour {
    double red = 0;
    double green = 0;
    double blue = 0;
    double luminance() const { return 0.2125 * red + 0.7154 * green + 0.0465 * blue; }
};

inline MeanColour meanColour(const QImage& frame, int centreX, int centreY, int radius = 6)
{
    MeanColour mean;
    int count = 0;
    for (int y = std::max(0, centreY - radius); y <= std::min(frame.height() - 1, centreY + radius); ++y) {
        for (int x = std::max(0, centreX - radius); x <= std::min(frame.width() - 1, centreX + radius); ++x) {
            const QRgb pixel = frame.pixel(x, y);
            mean.red += qRed(pixel);
            mean.green += qGreen(pixel);
            mean.blue += qBlue(pixel);
            ++count;
        }
    }
    if (count > 0) {
        mean.red /= count;
        mean.green /= count;
        mean.blue /= count;
    }
    return mean;
}
