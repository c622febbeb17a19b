#include "Counting.h"

#include <algorithm>
#include <array>
#include <string>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace Tallomir {

namespace {

struct Measure {
    double area;
    double diameter;
    cv::Rect box;
};

bool passes(const ObjectFilter& filter, const Measure& measure)
{
    double value = 0;
    if (filter.quantity == QLatin1String("Area"))
        value = measure.area;
    else if (filter.quantity == QLatin1String("Diameter"))
        value = measure.diameter;
    else
        return false;
    return (filter.minimum == 0 || filter.minimum <= value) && (filter.maximum == 0 || value <= filter.maximum);
}

// The contours in the hierarchy's order: from the first along the "next" entries.
std::vector<int> contourOrder(const ObjectContours& objects)
{
    std::vector<int> order;
    const int count = static_cast<int>(objects.contours.size());
    for (int e = count > 0 ? 0 : -1; e >= 0 && e < count && static_cast<int>(order.size()) < count;
         e = objects.hierarchy[static_cast<size_t>(e)][0])
        order.push_back(e);
    return order;
}

constexpr int kBandRows = 64;
constexpr int kLabelMargin = 2;

// The strokes of one digit as cv::putText draws it, on a small canvas, and how far the
// next digit starts. Hershey glyphs at scale 1 sit on whole pixels, so a number's strokes are
// its digits' strokes side by side, each moved by the advances before it.
struct Digit {
    std::vector<cv::Point> strokes;  // from the digit's baseline origin
    int advance;
    int ascent;
    int descent;
};

const std::array<Digit, 10>& digits()
{
    static const std::array<Digit, 10> rendered = [] {
        std::array<Digit, 10> made;
        for (int d = 0; d < 10; ++d) {
            const std::string text(1, static_cast<char>('0' + d));
            int baseline = 0;
            const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_PLAIN, 1.0, 1, &baseline);
            Digit& digit = made[static_cast<size_t>(d)];
            const cv::Point origin(kLabelMargin, kLabelMargin + size.height);
            cv::Mat canvas = cv::Mat::zeros(size.height + baseline + 2 * kLabelMargin, size.width + 2 * kLabelMargin,
                                            CV_8UC1);
            cv::putText(canvas, text, origin, cv::FONT_HERSHEY_PLAIN, 1.0, cv::Scalar(255), 1, cv::LINE_8);
            for (int y = 0; y < canvas.rows; ++y)
                for (int x = 0; x < canvas.cols; ++x)
                    if (canvas.at<uchar>(y, x))
                        digit.strokes.push_back(cv::Point(x, y) - origin);
            // getTextSize adds the thickness to the advances.
            digit.advance = size.width - 1;
            digit.ascent = origin.y;
            digit.descent = canvas.rows - origin.y;
        }
        return made;
    }();
    return rendered;
}

// A number drawn with its baseline origin at the middle of the box.
struct Label {
    std::string text;
    cv::Point origin;
};

// The closed outline through the points, in the rows [top, bottom). The segments of a
// simple-chain contour run horizontally, vertically or diagonally, so their pixels are
// exactly the lattice points on them, as cv::polylines draws them, wherever the drawing is
// cut into bands.
void drawOutline(const std::vector<cv::Point>& points, const cv::Vec3b& colour, int top, int bottom, cv::Mat& picture)
{
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i) {
        const cv::Point from = points[i];
        const cv::Point to = points[(i + 1) % count];
        const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
        const cv::Point step(steps ? (to.x - from.x) / steps : 0, steps ? (to.y - from.y) / steps : 0);
        for (int s = 0; s <= steps; ++s) {
            const cv::Point p = from + step * s;
            if (p.y >= top && p.y < bottom && p.x >= 0 && p.x < picture.cols)
                picture.at<cv::Vec3b>(p) = colour;
        }
    }
}

// The number's strokes in black, in the rows [top, bottom).
void stampLabel(const Label& label, int top, int bottom, cv::Mat& picture)
{
    int advance = 0;
    for (char character : label.text) {
        const Digit& digit = digits()[static_cast<size_t>(character - '0')];
        for (const cv::Point& stroke : digit.strokes) {
            const cv::Point p = label.origin + cv::Point(advance, 0) + stroke;
            if (p.y >= top && p.y < bottom && p.x >= 0 && p.x < picture.cols)
                picture.at<cv::Vec3b>(p) = cv::Vec3b(0, 0, 0);
        }
        advance += digit.advance;
    }
}

// Copies the base and draws the objects in their order, in bands of rows on every core: in
// each band every object that reaches it is drawn, outline then label, so the picture is the
// one of drawing them one after the other.
void drawObjects(const std::vector<const std::vector<cv::Point>*>& contours, const std::vector<cv::Rect>& boxes,
                 const cv::Mat& base, const QColor& outline, cv::Mat& picture)
{
    const int bandCount = (base.rows + kBandRows - 1) / kBandRows;
    // The rows every digit reaches, around a label's baseline.
    int above = 0;
    int below = 0;
    for (const Digit& digit : digits()) {
        above = std::max(above, digit.ascent);
        below = std::max(below, digit.descent);
    }
    std::vector<Label> labels(contours.size());
    std::vector<std::vector<int>> bandObjects(static_cast<size_t>(bandCount));
    for (size_t k = 0; k < contours.size(); ++k) {
        const cv::Rect& box = boxes[k];
        labels[k] = {std::to_string(k), cv::Point(box.x + box.width / 2, box.y + box.height / 2)};
        const int first = std::max(0, std::min(box.y, labels[k].origin.y - above) / kBandRows);
        const int last = std::min(bandCount - 1, std::max(box.y + box.height - 1, labels[k].origin.y + below) / kBandRows);
        for (int band = first; band <= last; ++band)
            bandObjects[static_cast<size_t>(band)].push_back(static_cast<int>(k));
    }
    picture.create(base.size(), CV_8UC3);
    const cv::Vec3b colour(static_cast<uchar>(outline.blue()), static_cast<uchar>(outline.green()),
                           static_cast<uchar>(outline.red()));
    cv::parallel_for_(cv::Range(0, bandCount), [&](const cv::Range& bands) {
        for (int band = bands.start; band < bands.end; ++band) {
            const int top = band * kBandRows;
            const int bottom = std::min(top + kBandRows, base.rows);
            base.rowRange(top, bottom).copyTo(picture.rowRange(top, bottom));
            for (int k : bandObjects[static_cast<size_t>(band)]) {
                drawOutline(*contours[static_cast<size_t>(k)], colour, top, bottom, picture);
                stampLabel(labels[static_cast<size_t>(k)], top, bottom, picture);
            }
        }
    });
}

}  // namespace

ObjectContours findObjects(const cv::Mat& mask)
{
    ObjectContours objects;
    if (!mask.empty())
        cv::findContours(mask, objects.contours, objects.hierarchy, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    return objects;
}

std::vector<MeasureRecord> measureObjects(const ObjectContours& objects, double ratio, const ObjectFilter& filter,
                                          const QColor& outline, const cv::Mat& base, cv::Mat& picture)
{
    const std::vector<int> order = contourOrder(objects);
    std::vector<Measure> measures(order.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(order.size())), [&](const cv::Range& range) {
        for (int k = range.start; k < range.end; ++k) {
            const std::vector<cv::Point>& contour = objects.contours[static_cast<size_t>(order[static_cast<size_t>(k)])];
            cv::Point2f centre;
            float radius = 0;
            cv::minEnclosingCircle(contour, centre, radius);
            measures[static_cast<size_t>(k)] = {cv::contourArea(contour, false) * ratio * ratio,
                                                (radius + radius) * ratio, cv::boundingRect(contour)};
        }
    });

    std::vector<MeasureRecord> records;
    std::vector<const std::vector<cv::Point>*> passing;
    std::vector<cv::Rect> boxes;
    for (size_t k = 0; k < order.size(); ++k) {
        if (!passes(filter, measures[k]))
            continue;
        records.push_back({static_cast<int>(records.size()), measures[k].area, measures[k].diameter});
        passing.push_back(&objects.contours[static_cast<size_t>(order[k])]);
        boxes.push_back(measures[k].box);
    }
    if (base.type() == CV_8UC3)
        drawObjects(passing, boxes, base, outline, picture);
    return records;
}

}  // namespace Tallomir
