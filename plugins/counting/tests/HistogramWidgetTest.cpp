#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <vector>

#include "HistogramWidget.h"

using Tallomir::HistogramWidget;

TEST(HistogramWidget, CurveAndMarkersShareTheHorizontalScale)
{
    HistogramWidget widget;
    widget.resize(257, 150);
    std::vector<float> values(256, 0.0f);
    values[100] = 1.0f;
    widget.setCurve(values.data(), 256, Qt::black);
    EXPECT_DOUBLE_EQ(widget.xStep(), 1.0);
    EXPECT_DOUBLE_EQ(widget.yScale(), 130.0);
    const int key = widget.addMarker(100);
    widget.setMarkerValue(key, 100);
    const QImage drawn = widget.grab().toImage();
    const auto markedRows = [&](int x) {
        int marked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            marked += drawn.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        return marked;
    };
    EXPECT_GT(markedRows(101), 50) << "no dotted marker line at x = 101";
    EXPECT_LE(markedRows(120), 1) << "a marker where none is";
}

TEST(HistogramWidget, MarkersKeepTheirKeysAndOrder)
{
    HistogramWidget widget;
    EXPECT_EQ(widget.addMarker(0), 0);
    EXPECT_EQ(widget.addMarker(0), 1);
    EXPECT_EQ(widget.markerPositions(), (QList<int>{0, 0}));
    // A marker moved to the right stays where it was in the list.
    widget.setMarkerValue(1, 50);
    widget.setMarkerValue(7, 90);
    EXPECT_EQ(widget.markerPositions(), (QList<int>{50, 0}));
    widget.setMarkerValue(0, 20);
    EXPECT_EQ(widget.markerPositions(), (QList<int>{20, 50}));
    widget.clearMarkers();
    EXPECT_TRUE(widget.markerPositions().isEmpty());
    EXPECT_EQ(widget.addMarker(3), 0);
}

TEST(HistogramWidget, FlatAndSingleValueCurvesHaveFiniteScales)
{
    HistogramWidget widget;
    widget.resize(200, 150);
    const int zeros[100] = {};
    widget.setCurve(zeros, 100, Qt::red);
    EXPECT_TRUE(std::isfinite(widget.yScale()));
    const int one[1] = {5};
    widget.setCurve(one, 1, Qt::red);
    EXPECT_TRUE(std::isfinite(widget.xStep()));
    EXPECT_TRUE(std::isfinite(widget.yScale()));
    EXPECT_FALSE(widget.curve().toImage().isNull());
}

// A rising curve: the hatching lies under it, down to the bottom edge, not only up to the
// line back from its last point to the start.
TEST(HistogramWidget, HatchingFillsTheAreaUnderTheCurve)
{
    HistogramWidget widget;
    widget.resize(202, 150);
    std::vector<int> ramp(101);
    for (int j = 0; j <= 100; ++j)
        ramp[static_cast<size_t>(j)] = j;
    widget.setFillColor(Qt::red);
    widget.setCurve(ramp.data(), 101, Qt::red);
    const QImage drawn = widget.curve().toImage();
    // A block under the right half of the curve, clear of the curve line.
    int hatched = 0;
    for (int y = 120; y < 140; ++y)
        for (int x = 150; x < 170; ++x)
            hatched += drawn.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(hatched, 200) << "of 400 pixels under the curve";
}
