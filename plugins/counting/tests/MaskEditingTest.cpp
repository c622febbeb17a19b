/*
 * Checks the brush tables, the painting with them and the shrinking and growing of the mask, on
 * images small enough to work out by hand. A footprint of size n is a flat table of (n + 1) x (n +
 * 1) cells, row after row, and the clipping test looks its pixels up by that layout.
 */
#include <gtest/gtest.h>

#include "MaskEditing.h"

using namespace Tallomir;

namespace {

std::vector<uchar> cells(std::initializer_list<int> values)
{
    return std::vector<uchar>(values.begin(), values.end());
}

// Source, mask and shown image of one size, for painting.
struct Canvas {
    // The shown image starts at 1, 2, 3, a colour no test paints with, so an untouched pixel can
    // be told from a painted one.
    Canvas(int rows, int cols, const cv::Mat& sourceImage)
        : source(sourceImage)
        , mask(rows, cols, CV_8UC1, cv::Scalar(0))
        , shown(rows, cols, CV_8UC3, cv::Scalar(1, 2, 3))
    {
    }
    cv::Mat source;
    cv::Mat mask;
    cv::Mat shown;
};

}  // namespace

TEST(BrushFootprint, DiscOfTheSizeInItsBlock)
{
    EXPECT_EQ(brushFootprint(1), cells({0, 0, 0, 0})) << "size 1 paints nothing";
    EXPECT_EQ(brushFootprint(2), cells({0, 1, 0, 1, 1, 1, 0, 1, 0}));
    const std::vector<uchar> four = brushFootprint(4);
    ASSERT_EQ(four.size(), 25u);
    EXPECT_EQ(std::vector<uchar>(four.begin(), four.begin() + 5), cells({0, 0, 1, 0, 0}));
    // Cells 10 to 14 are row 2 of the 5 x 5 block, the middle of the disc.
    EXPECT_EQ(std::vector<uchar>(four.begin() + 10, four.begin() + 15), cells({1, 1, 1, 1, 1}));
    // Sizes beyond 99 get a table of their own size.
    const std::vector<uchar> large = brushFootprint(150);
    ASSERT_EQ(large.size(), 151u * 151u);
    EXPECT_EQ(large[75 * 151 + 75], 1);
    EXPECT_EQ(large[0], 0);
}

TEST(PaintFootprint, BrushClipsAtTheImageEdge)
{
    Canvas canvas(20, 21, cv::Mat(20, 21, CV_8UC1, cv::Scalar(9)));
    ASSERT_TRUE(paintFootprint(brushFootprint(10), 10, QPoint(-3, -3), kBrushTool, QColor(10, 20, 30), canvas.source,
                               canvas.mask, canvas.shown));
    const std::vector<uchar> footprint = brushFootprint(10);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 21; ++x) {
            // The block covers -3 to 7 both ways, so pixel (0, 0) takes cell 3 * 11 + 3 = 36. The
            // limits stand before the lookup because x = 8 would already read the next row.
            const bool inDisc = x <= 7 && y <= 7 && footprint[static_cast<size_t>((y + 3) * 11 + x + 3)];
            ASSERT_EQ(canvas.mask.at<uchar>(y, x), inDisc ? 255 : 0) << x << ", " << y;
            ASSERT_EQ(canvas.shown.at<cv::Vec3b>(y, x), inDisc ? cv::Vec3b(10, 20, 30) : cv::Vec3b(1, 2, 3))
                << "shown pixels are red, green, blue: " << x << ", " << y;
        }
}

TEST(PaintFootprint, EraserGivesBackTheSourcePixels)
{
    Canvas grey(4, 5, cv::Mat(4, 5, CV_8UC1, cv::Scalar(77)));
    grey.mask.setTo(255);
    // Placed at (1, 1), the size 2 cross has its centre on pixel (2, 2) and leaves the block's
    // corner (1, 1) alone.
    ASSERT_TRUE(paintFootprint(brushFootprint(2), 2, QPoint(1, 1), kEraserTool, Qt::red, grey.source, grey.mask,
                               grey.shown));
    EXPECT_EQ(grey.mask.at<uchar>(2, 2), 0);
    EXPECT_EQ(grey.shown.at<cv::Vec3b>(2, 2), cv::Vec3b(77, 77, 77));
    EXPECT_EQ(grey.mask.at<uchar>(1, 1), 255) << "outside the cross";

    Canvas colour(4, 5, cv::Mat(4, 5, CV_8UC3, cv::Scalar(10, 20, 30)));
    ASSERT_TRUE(paintFootprint(brushFootprint(2), 2, QPoint(1, 1), kEraserTool, Qt::red, colour.source, colour.mask,
                               colour.shown));
    EXPECT_EQ(colour.shown.at<cv::Vec3b>(2, 2), cv::Vec3b(30, 20, 10)) << "blue, green, red shown as red, green, blue";
}

TEST(PaintFootprint, RefusesWhatDoesNotFitTogether)
{
    Canvas canvas(4, 5, cv::Mat(4, 5, CV_8UC1, cv::Scalar(1)));
    cv::Mat smaller(3, 5, CV_8UC3, cv::Scalar(0));
    cv::Mat deep(4, 5, CV_16UC1, cv::Scalar(0));
    const std::vector<uchar> two = brushFootprint(2);
    // Each call breaks one condition: three rows against four, a shown image of one 16-bit
    // channel, nine cells where size 3 needs sixteen, and a tool that does not paint.
    EXPECT_FALSE(paintFootprint(two, 2, QPoint(0, 0), kBrushTool, Qt::red, canvas.source, canvas.mask, smaller));
    EXPECT_FALSE(paintFootprint(two, 2, QPoint(0, 0), kBrushTool, Qt::red, canvas.source, canvas.mask, deep));
    EXPECT_FALSE(paintFootprint(two, 3, QPoint(0, 0), kBrushTool, Qt::red, canvas.source, canvas.mask, canvas.shown));
    EXPECT_FALSE(paintFootprint(two, 2, QPoint(0, 0), kArrowTool, Qt::red, canvas.source, canvas.mask, canvas.shown));
    EXPECT_EQ(cv::countNonZero(canvas.mask), 0);
}

TEST(TrimMask, CrossShrinksAndGrowsAndTheEdgeKeepsPixels)
{
    cv::Mat square(7, 7, CV_8UC1, cv::Scalar(0));
    square(cv::Rect(2, 2, 3, 3)).setTo(255);
    // The calls work in place, so the second one grows what the first left. Of the 3 x 3 square
    // only (3, 3) has all four neighbours set.
    trimMask(square, false);
    EXPECT_EQ(cv::countNonZero(square), 1);
    EXPECT_EQ(square.at<uchar>(3, 3), 255);
    trimMask(square, true);
    EXPECT_EQ(cv::countNonZero(square), 5) << "one pixel grows into the five-pixel cross";
    EXPECT_EQ(square.at<uchar>(2, 3), 255);
    EXPECT_EQ(square.at<uchar>(2, 2), 0);

    cv::Mat edge(5, 5, CV_8UC1, cv::Scalar(0));
    edge(cv::Rect(0, 0, 3, 5)).setTo(255);
    // Column 2 goes because column 3 is empty; column 0 stays, as what lies outside the image does
    // not count as empty.
    trimMask(edge, false);
    EXPECT_EQ(edge.at<uchar>(2, 0), 255) << "the image edge shrank the mask";
    EXPECT_EQ(edge.at<uchar>(2, 2), 0);
    cv::Mat full(4, 4, CV_8UC1, cv::Scalar(255));
    trimMask(full, false);
    EXPECT_EQ(cv::countNonZero(full), 16);
    trimMask(edge, true);
    EXPECT_EQ(edge.at<uchar>(0, 2), 255);
}
