#include <gtest/gtest.h>

#include <QImage>
#include <random>
#include <vector>

#include "FrameImage.h"

// Every width from 1 to 40 (tails of every length after the 16-pixel steps), with rows
// packed and padded to 4 bytes, rows bottom-up or top-down: output row y, column x is the
// sample's pixel at row height-1-y (bottom-up) or y with blue and red swapped.
TEST(FrameImage, BgrRowsBecomeTopDownRgb)
{
    std::mt19937 random(3);
    for (const bool topDown : {false, true}) {
        for (const bool padded : {false, true}) {
            for (int width = 1; width <= 40; ++width) {
                const int height = 3;
                const int stride = padded ? (width * 3 + 3) & ~3 : width * 3;
                std::vector<std::uint8_t> sample(static_cast<size_t>(stride * height));
                for (auto& byte : sample)
                    byte = static_cast<std::uint8_t>(random());
                QImage image(width, height, QImage::Format_RGB888);
                image.fill(Qt::black);
                if (topDown)
                    CameraDevice::topDownBgrToRgb(sample.data(), stride, image);
                else
                    CameraDevice::bottomUpBgrToRgb(sample.data(), stride, image);
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const int row = topDown ? y : height - 1 - y;
                        const std::uint8_t* bgr = &sample[static_cast<size_t>(row * stride + x * 3)];
                        ASSERT_EQ(image.pixel(x, y), qRgb(bgr[2], bgr[1], bgr[0]))
                            << (topDown ? "top-down, " : "bottom-up, ") << width << " wide, stride " << stride
                            << ", at " << x << "," << y;
                    }
                }
            }
        }
    }
}


// A frame of some megabytes, written past the caches or into them: the same image either way.
TEST(FrameImage, LargeFramesAreTheSameWrittenIntoTheCachesOrPastThem)
{
    constexpr int kWidth = 1921, kHeight = 1081, kStride = (kWidth * 3 + 3) & ~3;
    std::mt19937 random(5);
    std::vector<std::uint8_t> sample(static_cast<size_t>(kStride) * kHeight);
    for (auto& byte : sample)
        byte = static_cast<std::uint8_t>(random());
    QImage pastCaches(kWidth, kHeight, QImage::Format_RGB888), cached(kWidth, kHeight, QImage::Format_RGB888);
    CameraDevice::bottomUpBgrToRgb(sample.data(), kStride, pastCaches, CameraDevice::FrameWrites::BySize);
    CameraDevice::bottomUpBgrToRgb(sample.data(), kStride, cached, CameraDevice::FrameWrites::Cached);
    ASSERT_EQ(cached, pastCaches);
    const std::uint8_t* corner = &sample[static_cast<size_t>(kHeight - 1) * kStride];
    EXPECT_EQ(cached.pixel(0, 0), qRgb(corner[2], corner[1], corner[0]));
}
