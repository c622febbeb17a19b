#pragma once

#include <QImage>
#include <QRectF>

#include <gtest/gtest.h>

#include <algorithm>

// The check of a picture of a scene beyond the sensor's full scale: over an area where every
// pixel is clipped (shares of the picture's width and height; by default its middle half),
// each of red, green and blue reads at least `least` (the top of what the pipeline's tones
// allow), so the clipped highlight shows white.
inline ::testing::AssertionResult showsClippedWhite(const QImage& picture, int least,
                                                    const QRectF& share = QRectF(0.25, 0.25, 0.5, 0.5))
{
    if (picture.isNull())
        return ::testing::AssertionFailure() << "no picture";
    const QRect area(int(share.left() * picture.width()), int(share.top() * picture.height()),
                     int(share.width() * picture.width()), int(share.height() * picture.height()));
    int lowest[3] = {255, 255, 255};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            lowest[0] = std::min(lowest[0], qRed(pixel));
            lowest[1] = std::min(lowest[1], qGreen(pixel));
            lowest[2] = std::min(lowest[2], qBlue(pixel));
        }
    }
    if (*std::min_element(lowest, lowest + 3) >= least)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the clipped area reads down to (" << lowest[0] << ", " << lowest[1]
                                         << ", " << lowest[2] << "), not " << least << " or more in every channel";
}
