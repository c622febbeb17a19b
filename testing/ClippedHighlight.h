#pragma once

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

// The check of a picture of a scene far beyond the sensor's full scale: over the middle
// half of its width and height, where every pixel is clipped, each of red, green and blue
// reads at least `least` (the top of what the pipeline's tones allow), so the clipped
// highlight shows white.
inline ::testing::AssertionResult showsClippedWhite(const QImage& picture, int least)
{
    if (picture.isNull())
        return ::testing::AssertionFailure() << "no picture";
    int lowest[3] = {255, 255, 255};
    for (int y = picture.height() / 4; y < picture.height() * 3 / 4; ++y) {
        for (int x = picture.width() / 4; x < picture.width() * 3 / 4; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            lowest[0] = std::min(lowest[0], qRed(pixel));
            lowest[1] = std::min(lowest[1], qGreen(pixel));
            lowest[2] = std::min(lowest[2], qBlue(pixel));
        }
    }
    if (*std::min_element(lowest, lowest + 3) >= least)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the clipped middle reads down to (" << lowest[0] << ", " << lowest[1]
                                         << ", " << lowest[2] << "), not " << least << " or more in every channel";
}
