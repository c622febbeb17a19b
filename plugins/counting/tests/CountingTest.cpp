#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "Counting.h"

using namespace Tallomir;

namespace {

// Rectangular blobs in a mask; the expected measures of a w x h blob: the contour runs
// through the outer pixels' centres, so its area is (w - 1)(h - 1) and its smallest
// enclosing circle has the diagonal (w - 1, h - 1) as diameter.
struct Blob {
    int x, y, w, h;
    double area() const { return double(w - 1) * (h - 1); }
    double diameter() const { return std::hypot(w - 1.0, h - 1.0); }
};

cv::Mat maskOf(int rows, int cols, const std::vector<Blob>& blobs)
{
    cv::Mat mask(rows, cols, CV_8UC1, cv::Scalar(0));
    for (const Blob& blob : blobs)
        mask(cv::Rect(blob.x, blob.y, blob.w, blob.h)).setTo(255);
    return mask;
}

std::vector<MeasureRecord> count(const cv::Mat& mask, double ratio = 1.0, ObjectFilter filter = {"Area", 0, 0},
                                 cv::Mat* pictureOut = nullptr)
{
    const cv::Mat base(mask.size(), CV_8UC3, cv::Scalar(255, 255, 255));
    cv::Mat picture;
    const std::vector<MeasureRecord> records = measureObjects(findObjects(mask), ratio, filter, Qt::red, base, picture);
    if (pictureOut)
        *pictureOut = picture;
    return records;
}

// Finds the record whose area is the blob's.
const MeasureRecord* recordOf(const std::vector<MeasureRecord>& records, const Blob& blob, double ratio)
{
    for (const MeasureRecord& record : records) {
        if (std::abs(record.area - blob.area() * ratio * ratio) < 1e-9)
            return &record;
    }
    return nullptr;
}

}  // namespace

TEST(Counting, SeparateBlobsAreMeasuredWithTheCalibration)
{
    const std::vector<Blob> blobs{{2, 3, 10, 6}, {20, 2, 7, 7}, {5, 20, 15, 4}};
    // Width 41: rows of 41 bytes, not a multiple of 4.
    const cv::Mat mask = maskOf(30, 41, blobs);
    for (double ratio : {1.0, 0.5}) {
        const std::vector<MeasureRecord> records = count(mask, ratio);
        ASSERT_EQ(records.size(), 3u) << "ratio " << ratio;
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].number, static_cast<int>(i));
        for (const Blob& blob : blobs) {
            const MeasureRecord* record = recordOf(records, blob, ratio);
            ASSERT_NE(record, nullptr) << "blob at " << blob.x << ", " << blob.y << " ratio " << ratio;
            // The library widens its enclosing circles by a hair.
            EXPECT_NEAR(record->diameter, blob.diameter() * ratio, 1e-3);
        }
    }
}

// Every fixture is 4n + 1 pixels wide, measured with a calibration of 0.5; the expected
// object is the blob of its outer outline.
TEST(Counting, SmallBlobsRingsTouchingBlobsAndPlainImages)
{
    const struct {
        const char* what;
        cv::Mat mask;
        std::vector<Blob> objects;
    } cases[] = {
        {"2 x 2 blob", maskOf(8, 9, {{3, 3, 2, 2}}), {{3, 3, 2, 2}}},
        {"one pixel", maskOf(8, 9, {{3, 3, 1, 1}}), {{3, 3, 1, 1}}},
        {"ring", [] {
             cv::Mat ring = maskOf(20, 21, {{2, 2, 12, 12}});
             ring(cv::Rect(5, 5, 6, 6)).setTo(0);
             return ring;
         }(),
         {{2, 2, 12, 12}}},
        {"touching blobs", maskOf(20, 21, {{2, 2, 5, 5}, {7, 2, 5, 5}}), {{2, 2, 10, 5}}},
        {"all white", cv::Mat(9, 13, CV_8UC1, cv::Scalar(255)), {{0, 0, 13, 9}}},
        {"all black", cv::Mat(9, 13, CV_8UC1, cv::Scalar(0)), {}},
    };
    for (const auto& c : cases) {
        const cv::Mat before = c.mask.clone();
        cv::Mat picture;
        const std::vector<MeasureRecord> records = count(c.mask, 0.5, {"Area", 0, 0}, &picture);
        ASSERT_EQ(records.size(), c.objects.size()) << c.what;
        for (size_t i = 0; i < records.size(); ++i) {
            const Blob& blob = c.objects[i];
            EXPECT_EQ(records[i].number, static_cast<int>(i)) << c.what;
            EXPECT_DOUBLE_EQ(records[i].area, blob.area() * 0.25) << c.what;
            EXPECT_NEAR(records[i].diameter, blob.diameter() * 0.5, 1e-3) << c.what;
            // The label drawn at the middle of the object's box is its record's number: its
            // strokes as they stand, cut at the image's edge.
            const int margin = 20;
            cv::Mat canvas(picture.rows + 2 * margin, picture.cols + 2 * margin, CV_8UC1, cv::Scalar(0));
            cv::putText(canvas, std::to_string(records[i].number),
                        cv::Point(margin + blob.x + blob.w / 2, margin + blob.y + blob.h / 2), cv::FONT_HERSHEY_PLAIN,
                        1.0, cv::Scalar(255));
            const cv::Mat label = canvas(cv::Rect(margin, margin, picture.cols, picture.rows));
            cv::Mat strokes;
            cv::inRange(picture, cv::Scalar(0, 0, 0), cv::Scalar(0, 0, 0), strokes);
            EXPECT_EQ(cv::countNonZero(label & ~strokes), 0) << c.what << ": label of " << records[i].number;
        }
        EXPECT_EQ(cv::norm(c.mask, before, cv::NORM_INF), 0.0) << c.what << ": counting changed the mask";
    }
}

TEST(Counting, FilterByQuantityAndRange)
{
    // Areas 1 (2 x 2), 16 (5 x 5), 81 (10 x 10); diameters sqrt(2), sqrt(32), sqrt(162).
    const cv::Mat mask = maskOf(40, 40, {{1, 1, 2, 2}, {10, 1, 5, 5}, {20, 20, 10, 10}});
    const struct {
        ObjectFilter filter;
        size_t passing;
    } cases[] = {
        {{"Area", 1, 0}, 3}, {{"Area", 2, 0}, 2},       {{"Area", 0, 16}, 2},     {{"Area", 16, 16}, 1},
        {{"Diameter", 2, 0}, 2}, {{"Diameter", 0, 5}, 1}, {{"Perimeter", 0, 0}, 0}, {{"", 0, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(count(mask, 1.0, c.filter).size(), c.passing)
            << c.filter.quantity.toStdString() << " " << c.filter.minimum << ".." << c.filter.maximum;
}

TEST(Counting, LabelsAreTheRecordNumbersAtTheBoundingBoxMiddle)
{
    const std::vector<Blob> blobs{{3, 3, 30, 20}, {40, 5, 25, 25}, {8, 40, 40, 18}, {55, 45, 20, 16}};
    const cv::Mat mask = maskOf(70, 81, blobs);
    cv::Mat picture;
    const std::vector<MeasureRecord> records = count(mask, 1.0, {"Area", 0, 0}, &picture);
    ASSERT_EQ(records.size(), blobs.size());
    for (const Blob& blob : blobs) {
        const MeasureRecord* record = recordOf(records, blob, 1.0);
        ASSERT_NE(record, nullptr);
        // Where the label of this record's number stands, the picture holds its black strokes.
        cv::Mat expected(picture.size(), CV_8UC1, cv::Scalar(0));
        const cv::Point origin(blob.x + blob.w / 2, blob.y + blob.h / 2);
        cv::putText(expected, std::to_string(record->number), origin, cv::FONT_HERSHEY_PLAIN, 1.0, cv::Scalar(255));
        for (int y = 0; y < picture.rows; ++y) {
            for (int x = 0; x < picture.cols; ++x) {
                if (expected.at<uchar>(y, x)) {
                    ASSERT_EQ(picture.at<cv::Vec3b>(y, x), cv::Vec3b(0, 0, 0))
                        << "label " << record->number << " at " << x << ", " << y;
                }
            }
        }
        EXPECT_EQ(picture.at<cv::Vec3b>(blob.y, blob.x), cv::Vec3b(0, 0, 255)) << "outline in the mask colour";
    }
}

// The picture is drawn in bands on every core; it must be the one of drawing the objects one
// after the other with the library's own calls, also where outlines and labels cross bands.
TEST(Counting, PictureEqualsDrawingTheObjectsOneAfterTheOther)
{
    cv::Mat mask(300, 203, CV_8UC1, cv::Scalar(0));
    unsigned seed = 1;
    for (int y = 3; y < 290; y += 23)
        for (int x = 3; x < 190; x += 29) {
            seed = seed * 1103515245u + 12345u;
            cv::ellipse(mask, cv::Point(x + 10, y + 9), cv::Size(4 + int(seed >> 8) % 9, 3 + int(seed >> 12) % 9),
                        int(seed >> 16) % 180, 0, 360, cv::Scalar(255), cv::FILLED);
        }
    cv::Mat base(mask.size(), CV_8UC3);
    cv::randu(base, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::Mat picture;
    const ObjectContours objects = findObjects(mask);
    const std::vector<MeasureRecord> records = measureObjects(objects, 1.0, {"Area", 1, 0}, QColor(0, 200, 90), base,
                                                              picture);
    ASSERT_GT(records.size(), 50u);

    cv::Mat expected = base.clone();
    int number = 0;
    for (const auto& contour : objects.contours) {
        if (cv::contourArea(contour) < 1)
            continue;
        cv::polylines(expected, contour, true, cv::Scalar(90, 200, 0), 1, cv::LINE_8);
        const cv::Rect box = cv::boundingRect(contour);
        cv::putText(expected, std::to_string(number++), cv::Point(box.x + box.width / 2, box.y + box.height / 2),
                    cv::FONT_HERSHEY_PLAIN, 1.0, cv::Scalar(0, 0, 0), 1, cv::LINE_8);
    }
    ASSERT_EQ(number, static_cast<int>(records.size()));
    EXPECT_EQ(cv::norm(picture, expected, cv::NORM_INF), 0.0);
}
