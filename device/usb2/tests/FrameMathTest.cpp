/*
 * Checks the helpers around a shown frame: the frame rate from a bounded list of millisecond
 * stamps, the copy of a library's blue-first pixels into a QImage, the mirroring of a region
 * within its frame, and the size header of a raw snapshot. Each works on plain values, so no
 * camera or host is needed.
 */
#include <gtest/gtest.h>

#include "FrameMath.h"

#include <cmath>
#include <vector>

using namespace CameraDevice;

namespace {

TEST(FrameRate, FewerThanTwoStampsGiveOne)
{
    EXPECT_DOUBLE_EQ(frameRate({}), 1.0);
    EXPECT_DOUBLE_EQ(frameRate({40}), 1.0);
}

TEST(FrameRate, SpansTheHeldIntervals)
{
    // The rate counts intervals, not stamps: four stamps hold 3 intervals over 300 ms, so 3 * 1000
    // / 300 = 10.
    EXPECT_DOUBLE_EQ(frameRate({0, 100, 200, 300}), 10.0);
    EXPECT_DOUBLE_EQ(frameRate({1000, 1500}), 2.0);
}

TEST(FrameRate, EqualStampsNeverDivideByZero)
{
    const double rate = frameRate({70, 70, 70});
    EXPECT_TRUE(std::isfinite(rate));
    // Two intervals over a span taken as 1 ms instead of 0: 2 * 1000 / 1.
    EXPECT_DOUBLE_EQ(rate, 2000.0);
}

TEST(FrameStamps, KeepsTheNewestFifteen)
{
    QList<qint64> stamps;
    for (int frame = 0; frame < 20; ++frame)
        addFrameStamp(stamps, frame * 10);
    ASSERT_EQ(stamps.size(), kMaxFrameStamps);
    // Stamps run from 0 to 190; the five oldest, 0 to 40, have been dropped from the front.
    EXPECT_EQ(stamps.first(), 50);
    EXPECT_EQ(stamps.last(), 190);
}

// Widths whose rows are not a multiple of 4 bytes must not shear the image.
TEST(LibraryRgb, CopiesRowByRowIntoPaddedRowsRedFirst)
{
    // QImage pads rows to 4 bytes: widths 2, 3 and 5 take 6, 9 and 15 bytes and need padding,
    // while 640 takes 1920 and needs none.
    for (int width : {2, 3, 5, 640}) {
        const int height = 3;
        std::vector<unsigned char> bgr(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned char* pixel = &bgr[(static_cast<size_t>(y) * width + x) * 3];
                pixel[0] = static_cast<unsigned char>(y);         // blue
                // Green follows the column, so a sheared row shows; red and blue follow the row in
                // separate ranges, so swapped channels show.
                pixel[1] = static_cast<unsigned char>(x % 256);   // green
                pixel[2] = static_cast<unsigned char>(200 + y);   // red
            }
        }
        QImage frame;
        copyLibraryRgb(bgr.data(), width, height, frame);
        ASSERT_EQ(frame.format(), QImage::Format_RGB888);
        ASSERT_EQ(frame.size(), QSize(width, height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = frame.pixel(x, y);
                ASSERT_EQ(qRed(pixel), 200 + y) << "width " << width << " at " << x << "," << y;
                ASSERT_EQ(qGreen(pixel), x % 256) << "width " << width << " at " << x << "," << y;
                ASSERT_EQ(qBlue(pixel), y) << "width " << width << " at " << x << "," << y;
            }
        }
    }
}

// A window of a 640 x 480 frame and a pixel in its corner, at their mirror images; a window
// reaching past the right edge reaches past the left one, so a library still refuses it.
TEST(MirroredRegion, LandsAtTheMirrorImage)
{
    const QSize frame(640, 480);
    const QRect window(10, 20, 30, 40);
    EXPECT_EQ(mirroredRegion(window, frame, {}), window);
    // The far edge becomes the near one: 640 - 10 - 30 = 600 across, and 480 - 20 - 40 = 420 down.
    EXPECT_EQ(mirroredRegion(window, frame, Qt::Horizontal), QRect(600, 20, 30, 40));
    EXPECT_EQ(mirroredRegion(window, frame, Qt::Vertical), QRect(10, 420, 30, 40));
    EXPECT_EQ(mirroredRegion(window, frame, Qt::Horizontal | Qt::Vertical), QRect(600, 420, 30, 40));
    EXPECT_EQ(mirroredRegion(QRect(0, 0, 1, 1), frame, Qt::Horizontal | Qt::Vertical), QRect(639, 479, 1, 1));
    EXPECT_EQ(mirroredRegion(QRect(620, 0, 50, 10), frame, Qt::Horizontal), QRect(-30, 0, 50, 10));
}

TEST(RawSnapshotHeader, IsLittleEndianWidthThenHeight)
{
    const QByteArray header = rawSnapshotHeader(2592, 1944);
    ASSERT_EQ(header.size(), 4);
    // 2592 is 0x0A20 and 1944 is 0x0798, low byte first. The cast matters where char is signed:
    // 0x98 would compare as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(header[0]), 0x20);
    EXPECT_EQ(static_cast<unsigned char>(header[1]), 0x0A);
    EXPECT_EQ(static_cast<unsigned char>(header[2]), 0x98);
    EXPECT_EQ(static_cast<unsigned char>(header[3]), 0x07);
}

}  // namespace
