/*
 * Checks how a channel image turns its source matrix into the displayed one, and how such images
 * are loaded, fused and saved. The display is built from the source in a fixed order, first the
 * level stretch, then the tint, then the shift, and a step that fails stops those after it.
 * Setters report through their result whether this worked, and the tests then read single pixels
 * or compare whole matrices. Note the two index orders: pixel() takes x before y, while at() takes
 * the row first.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>

#include "FluorescenceImage.h"

using Fluorescence::FluorescenceImage;
using Fluorescence::PixelValues;

namespace {

// A grey ramp: element (y, x) = 10 * x + y.
cv::Mat greyRamp(int rows, int cols, int type = CV_8UC1)
{
    cv::Mat ramp(rows, cols, type);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            // The 16-bit values pass 255, so a loss of depth shows: column 6, row 4 holds 6004.
            // The 8-bit ramp would wrap above 255; the largest one used here, 6 x 20, ends at 10 *
            // 19 + 5 = 195. Any other type is written as ushort, so its elements must be 16-bit
            // with one channel.
            if (type == CV_8UC1)
                ramp.at<uchar>(y, x) = static_cast<uchar>(10 * x + y);
            else
                ramp.at<ushort>(y, x) = static_cast<ushort>(1000 * x + y);
        }
    return ramp;
}

std::unique_ptr<FluorescenceImage> channelOf(const cv::Mat& matrix)
{
    auto image = std::make_unique<FluorescenceImage>();
    image->setImage(matrix);
    return image;
}

}  // namespace

TEST(FluorescenceImage, TintScalesEachChannelByItsColourComponent)
{
    // Expected values are source * component / 255, rounded, in blue, green, red order: green 201
    // * 128 / 255 = 100.9 gives 101. At 16 bits the divisor stays 255, as the component is still
    // 8-bit: 65535 * 77 / 255 = 19789.
    const struct {
        const char* what;
        cv::Mat source;
        QColor colour;
        PixelValues expected;  // blue, green, red at (0, 0)
    } cases[] = {
        {"grey tinted red", cv::Mat(2, 2, CV_8UC1, cv::Scalar(200)), QColor(255, 0, 0), {0, 0, 200}},
        {"grey tinted white", cv::Mat(2, 2, CV_8UC1, cv::Scalar(200)), QColor(Qt::white), {200, 200, 200}},
        {"colour tinted (0, 128, 255)", cv::Mat(2, 2, CV_8UC3, cv::Scalar(77, 201, 50)), QColor(0, 128, 255),
         {77, 101, 0}},
        {"16-bit grey tinted DAPI", cv::Mat(2, 2, CV_16UC1, cv::Scalar(65535)), QColor(0x00, 0x4D, 0xFF),
         {65535, 19789, 0}},
    };
    for (const auto& c : cases) {
        auto image = channelOf(c.source);
        ASSERT_TRUE(image->setColor(c.colour)) << c.what;
        // A tint turns a grey source into three channels but must not change its depth.
        EXPECT_EQ(image->matrix().channels(), 3) << c.what;
        EXPECT_EQ(image->matrix().depth(), c.source.depth()) << c.what;
        EXPECT_EQ(image->pixel(1, 1), c.expected) << c.what;
    }
}

TEST(FluorescenceImage, StretchThenTintThenShift)
{
    auto image = channelOf(cv::Mat(4, 20, CV_8UC1, cv::Scalar(100)));
    EXPECT_EQ(image->maxLevel(), 255);
    EXPECT_EQ(image->inputMax(), 255);
    ASSERT_TRUE(image->setInputMin(50));
    ASSERT_TRUE(image->setInputMax(150));
    // The range 50 to 150 is spread over 0 to 255, so 100 becomes 50 / 100 * 255 = 127.5, rounded
    // to 128. A grey image gives the same value three times.
    EXPECT_EQ(image->pixel(0, 0), (PixelValues{128, 128, 128}));
    ASSERT_TRUE(image->setColor(QColor(0, 128, 0)));
    // 128 * 128 / 255 = 64.25 gives 64. A tint of the unstretched 100 would give 50.
    EXPECT_EQ(image->pixel(0, 0), (PixelValues{0, 64, 0})) << "the tint did not follow the stretch";
    ASSERT_TRUE(image->setXShift(10));
    // Column 9 is the last one of the black border and column 10 shows the first source column.
    EXPECT_EQ(image->pixel(9, 2), (PixelValues{0, 0, 0}));
    EXPECT_EQ(image->pixel(10, 2), (PixelValues{0, 64, 0}));
}

TEST(FluorescenceImage, ShiftMovesTheContentRightAndDownWithBlackBorders)
{
    const cv::Mat ramp = greyRamp(6, 20);
    auto image = channelOf(ramp);
    ASSERT_TRUE(image->setXShift(10));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(image->pixel(x, 3)[0], 0) << "column " << x;
    EXPECT_EQ(image->pixel(10, 3)[0], ramp.at<uchar>(3, 0));
    EXPECT_EQ(image->pixel(19, 3)[0], ramp.at<uchar>(3, 9));
    ASSERT_TRUE(image->setYShift(-2));
    // Ten to the right and two up: (12, 0) shows source column 2, row 2. Row 5 would need source
    // row 7, which a six-row image lacks, so it is black.
    EXPECT_EQ(image->pixel(12, 0)[0], ramp.at<uchar>(2, 2));
    EXPECT_EQ(image->pixel(12, 5)[0], 0);
    // The columns and rows pushed out of the frame come back, which works because the display is
    // made anew from the source and not from the shifted matrix.
    ASSERT_TRUE(image->resetXShift());
    ASSERT_TRUE(image->resetYShift());
    EXPECT_EQ(cv::norm(image->matrix(), ramp, cv::NORM_INF), 0.0);
}

TEST(FluorescenceImage, AFailedStepKeepsWhatTheStepsBeforeItMade)
{
    auto image = channelOf(cv::Mat(2, 2, CV_8UC1, cv::Scalar(100)));
    ASSERT_TRUE(image->setColor(QColor(255, 0, 0)));
    ASSERT_TRUE(image->setInputMin(50));
    // The maximum lies below the minimum of 50, so the stretch fails. It is the first step, so
    // what remains is the plain source: one channel, value 100, without the red tint that had
    // worked before.
    EXPECT_FALSE(image->setInputMax(40)) << "levels 50 to 40 stretched";
    EXPECT_EQ(image->matrix().type(), CV_8UC1) << "the tint ran after the stretch failed";
    EXPECT_EQ(image->pixel(1, 1), (PixelValues{100, 100, 100}));
}

TEST(FluorescenceImage, PixelOutsideTheMatrixIsMinusOne)
{
    auto image = channelOf(cv::Mat(3, 4, CV_16UC3, cv::Scalar(1, 2, 3)));
    EXPECT_EQ(image->pixel(3, 2), (PixelValues{1, 2, 3}));
    // The matrix is 4 wide and 3 high, so these are the nearest positions beyond each edge. -1
    // cannot occur in unsigned pixels and so differs from black.
    for (const QPoint& outside : {QPoint(-1, 0), QPoint(4, 0), QPoint(0, -1), QPoint(0, 3)})
        EXPECT_EQ(image->pixel(outside.x(), outside.y()), (PixelValues{-1, -1, -1}))
            << outside.x() << ", " << outside.y();
}

TEST(FluorescenceImage, FilesKeepTheirDepthAndUnusableOnesStayEmpty)
{
    QTemporaryDir folder;
    const std::string grey16 = folder.filePath(QStringLiteral("grey16.tif")).toStdString();
    const std::string float32 = folder.filePath(QStringLiteral("float.tif")).toStdString();
    ASSERT_TRUE(cv::imwrite(grey16, greyRamp(5, 7, CV_16UC1)));
    ASSERT_TRUE(cv::imwrite(float32, cv::Mat(5, 7, CV_32FC1, cv::Scalar(0.5))));
    QFile garbage(folder.filePath(QStringLiteral("garbage.png")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not an image");
    // Closing flushes the text to disk before the image class tries to read it.
    garbage.close();

    FluorescenceImage sixteen(QString::fromStdString(grey16));
    EXPECT_TRUE(sixteen.isValid());
    EXPECT_EQ(sixteen.matrix().type(), CV_16UC1);
    EXPECT_EQ(sixteen.maxLevel(), 65535);
    EXPECT_EQ(sixteen.inputMax(), 65535);
    EXPECT_EQ(sixteen.name(), QStringLiteral("grey16.tif"));
    EXPECT_EQ(sixteen.pixel(6, 4)[0], 6004);

    // The float file is a proper image, but its depth is not accepted: the object is invalid and
    // update() refuses to run.
    FluorescenceImage floating(QString::fromStdString(float32));
    EXPECT_FALSE(floating.isValid());
    EXPECT_FALSE(floating.update());

    FluorescenceImage unreadable(garbage.fileName());
    EXPECT_TRUE(unreadable.isEmpty());
    EXPECT_FALSE(unreadable.isValid());

    FluorescenceImage missing(folder.filePath(QStringLiteral("missing.tif")));
    EXPECT_TRUE(missing.isEmpty());
    // A file that could not be loaded leaves no path behind either.
    EXPECT_TRUE(missing.filePath().isEmpty());
}

TEST(FluorescenceImage, ImagesComeInBlueGreenRedOrder)
{
    QImage image(3, 2, QImage::Format_RGB888);
    // Three different components make a swapped order visible: red 10, green 20, blue 30 are read
    // as {30, 20, 10}, and image() has to turn them back.
    image.fill(qRgb(10, 20, 30));
    FluorescenceImage channel(image, QStringLiteral("SnapImage0"));
    EXPECT_EQ(channel.name(), QStringLiteral("SnapImage0"));
    EXPECT_EQ(channel.pixel(2, 1), (PixelValues{30, 20, 10}));
    EXPECT_EQ(channel.image().pixel(2, 1), qRgb(10, 20, 30));
}

TEST(FluorescenceImage, ResetGivesBackTheSource)
{
    const cv::Mat ramp = greyRamp(4, 12);
    auto image = channelOf(ramp);
    image->setColor(QColor(Qt::red));
    image->setXShift(3);
    image->reset();
    EXPECT_FALSE(image->color().isValid());
    EXPECT_EQ(image->xShift(), 0);
    // The tinted display had three channels, so a single one proves that the tint is gone and not
    // merely white.
    EXPECT_EQ(image->matrix().type(), CV_8UC1);
    EXPECT_EQ(cv::norm(image->matrix(), ramp, cv::NORM_INF), 0.0);
}

TEST(FluorescenceImage, FusionIsThePerElementMaximum)
{
    cv::Mat a(3, 4, CV_16UC3, cv::Scalar(100, 5000, 7));
    cv::Mat b(3, 4, CV_16UC3, cv::Scalar(300, 20, 7));
    // This element is at row 2, column 3, thus pixel(3, 2). Blue comes from the first image and
    // green and red from the second, so the maximum is taken per component and not per pixel.
    a.at<cv::Vec3w>(2, 3) = cv::Vec3w(9000, 0, 1);
    auto first = channelOf(a);
    auto second = channelOf(b);
    FluorescenceImage result;
    ASSERT_TRUE(FluorescenceImage::fuse({first.get(), second.get()}, result));
    EXPECT_EQ(result.pixel(0, 0), (PixelValues{300, 5000, 7}));
    EXPECT_EQ(result.pixel(3, 2), (PixelValues{9000, 20, 7}));
    EXPECT_FALSE(result.color().isValid());

    // With one input the maximum is that input itself.
    FluorescenceImage single;
    ASSERT_TRUE(FluorescenceImage::fuse({first.get()}, single));
    EXPECT_EQ(cv::norm(single.matrix(), first->matrix(), cv::NORM_INF), 0.0);
}

TEST(FluorescenceImage, FusionRefusesDifferentGeometryAndLeavesTheResult)
{
    // Each partner differs from this one in a single property: the number of rows, of channels, or
    // the depth.
    auto small = channelOf(cv::Mat(3, 4, CV_8UC1, cv::Scalar(1)));
    auto large = channelOf(cv::Mat(5, 4, CV_8UC1, cv::Scalar(2)));
    auto colour = channelOf(cv::Mat(3, 4, CV_8UC3, cv::Scalar(3, 3, 3)));
    auto deep = channelOf(cv::Mat(3, 4, CV_16UC1, cv::Scalar(4)));
    // The value 42 marks the target, so any write by a refused fusion would show, including the
    // one with an empty list.
    auto result = channelOf(cv::Mat(1, 1, CV_8UC1, cv::Scalar(42)));
    EXPECT_FALSE(FluorescenceImage::fuse({small.get(), large.get()}, *result));
    EXPECT_FALSE(FluorescenceImage::fuse({small.get(), colour.get()}, *result));
    EXPECT_FALSE(FluorescenceImage::fuse({small.get(), deep.get()}, *result));
    EXPECT_FALSE(FluorescenceImage::fuse({}, *result));
    EXPECT_EQ(result->pixel(0, 0)[0], 42);
}

TEST(FluorescenceImage, SaveWritesTheDisplayByItsExtension)
{
    QTemporaryDir folder;
    auto image = channelOf(greyRamp(4, 6));
    image->setColor(QColor(Qt::green));
    const QString png = folder.filePath(QStringLiteral("channel.png"));
    ASSERT_TRUE(image->save(png));
    // Reading unchanged keeps the channels and depth of the file, and PNG is lossless, so the
    // difference has to be exactly zero.
    const cv::Mat written = cv::imread(png.toStdString(), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(cv::norm(written, image->matrix(), cv::NORM_INF), 0.0);
    // An extension without a known format and an image without content both have to be reported as
    // false.
    EXPECT_FALSE(image->save(folder.filePath(QStringLiteral("channel.unknown"))));
    EXPECT_FALSE(FluorescenceImage().save(folder.filePath(QStringLiteral("empty.png"))));
}
