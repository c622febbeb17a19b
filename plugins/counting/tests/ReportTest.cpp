/*
 * Checks the numbers behind the report and the table model that shows them. The statistics
 * functions work on plain vectors: values are sorted first, the sorted list gives the range and
 * the percentile boundaries, and the range in turn fixes the width of the hundred bins. The model
 * is tested on records handed over one at a time and read back through Qt's roles, as a view would
 * do it.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "ReportStatistics.h"
#include "TallomirReportData.h"

using namespace Tallomir;

TEST(ReportStatistics, BinsOfARangeFromTheValues)
{
    std::vector<double> values;
    for (int v = 0; v <= 250; v += 10)
        values.push_back(v);
    // Bounds of 0 and 0 stand for no chosen range, so the limits come from the values themselves,
    // 0 and 250.
    const auto [lo, hi] = reportRange(0, 0, sortedValues(values));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 250);
    // 250 over 100 bins is 2.5, taken up to 3. With that width 250 falls in bin 250 / 3 = 83 and
    // 10 in bin 3.
    EXPECT_EQ(binWidth(lo, hi), 3);
    const std::vector<int> counts = binCounts(values, lo, hi);
    EXPECT_EQ(counts[83], 1) << "250 belongs in bin 83";
    EXPECT_EQ(counts[3], 1) << "10";
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 26);
}

TEST(ReportStatistics, EveryValueLandsInsideTheHundredBins)
{
    const struct {
        const char* what;
        std::vector<double> values;
        double lo, hi;
        int bin;   // where the value 100 (or the one value) lands
        int total; // values counted
    } cases[] = {
        {"largest of a range that is a multiple of 100", {0, 50, 100}, 0, 100, 99, 3},
        {"range of one value", {7, 7}, 7, 7, 0, 2},
        {"values outside the range", {5, 100, 400}, 10, 300, 30, 1},
    };
    // In the first case the width is 1, so 100 would land in bin 100 and has to be held at 99. In
    // the last, 290 over 100 bins gives width 3 and (100 - 10) / 3 = 30, while 5 and 400 are left
    // out of the total.
    for (const auto& c : cases) {
        const std::vector<int> counts = binCounts(c.values, c.lo, c.hi);
        ASSERT_EQ(counts.size(), 100u) << c.what;
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), c.total) << c.what;
        EXPECT_GE(counts[static_cast<size_t>(c.bin)], 1) << c.what;
    }
    // Bounds given in the wrong order are swapped, and no values are needed for that.
    EXPECT_EQ(reportRange(30, 10, {}), std::make_pair(10.0, 30.0));
}

TEST(ReportStatistics, PercentileBoundaries)
{
    std::vector<double> values;
    // Filled downwards, so that the percentiles come out right only if the values are sorted.
    for (int v = 10; v >= 1; --v)
        values.push_back(v);
    const std::vector<double> sorted = sortedValues(values);
    const QString squared = QStringLiteral("px") + QChar(0x00B2);
    // 50 % of ten values is index 5, the sixth value. 100 % would be index 10 and is held at 9; an
    // empty list gives 0.
    EXPECT_EQ(boundaryText(percentileValue(sorted, 50), squared), QStringLiteral("6.000px\u00b2"));
    EXPECT_EQ(boundaryText(percentileValue(sorted, 0), squared), QStringLiteral("1.000px\u00b2"));
    EXPECT_EQ(percentileValue(sorted, 100), 10.0) << "100 % is the largest value, not one past it";
    EXPECT_EQ(percentileValue({}, 50), 0.0);
}

TEST(ReportStatistics, SortingKeepsEqualValuesInArrivalOrder)
{
    EXPECT_EQ(sortedValues({3, 1, 2, 1}), (std::vector<double>{1, 1, 2, 3}));
}

TEST(ReportModel, ShowsTheRecordsWithTheirFields)
{
    TallomirReportData data;
    // The record is moved into the report data, which owns it from here on.
    data.appendRecord(std::make_unique<MeasureRecord>(MeasureRecord{0, 12.5, 4.0}));
    data.appendRecord(std::make_unique<MeasureRecord>(MeasureRecord{1, 3.0, 2.0}));
    QAbstractTableModel* model = data.model();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Diameter"));
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toInt(), 0) << "rows count from 0";
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_EQ(model->data(model->index(1, 0)).toInt(), 1);
    EXPECT_EQ(model->data(model->index(0, 1)).toDouble(), 12.5);
    // 130 is Qt::AlignRight (2) together with Qt::AlignVCenter (128).
    EXPECT_EQ(model->data(model->index(0, 2), Qt::TextAlignmentRole).toInt(), 130);
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::ToolTipRole).isValid());
    // A field name the record does not know gives an invalid QVariant, not a zero.
    EXPECT_FALSE(MeasureRecord{}.value(QStringLiteral("Class")).isValid());
    data.clearRecords();
    EXPECT_EQ(model->rowCount(), 0);
}
