#include "Counting.h"

#include <QFile>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace Tallomir {

namespace {

struct Measure {
    double area;
    double diameter;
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

}  // namespace

ObjectContours findObjects(const cv::Mat& mask)
{
    ObjectContours objects;
    if (!mask.empty())
        cv::findContours(mask, objects.contours, objects.hierarchy, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    return objects;
}

std::vector<MeasureRecord> measureObjects(const ObjectContours& objects, double ratio, const ObjectFilter& filter,
                                          const QColor& outline, cv::Mat& picture)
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
                                                (radius + radius) * ratio};
        }
    });

    const cv::Scalar outlineColour(outline.blue(), outline.green(), outline.red(), 0);
    const cv::Scalar labelColour(0, 0, 0, 0);
    std::vector<MeasureRecord> records;
    for (size_t k = 0; k < order.size(); ++k) {
        if (!passes(filter, measures[k]))
            continue;
        const int number = static_cast<int>(records.size());
        records.push_back({number, measures[k].area, measures[k].diameter});
        if (picture.empty())
            continue;
        const std::vector<cv::Point>& contour = objects.contours[static_cast<size_t>(order[k])];
        cv::drawContours(picture, objects.contours, order[k], outlineColour, 1, cv::LINE_8, cv::noArray(), INT_MAX);
        const cv::Rect box = cv::boundingRect(contour);
        cv::putText(picture, QFile::encodeName(QString::number(number)).toStdString(),
                    cv::Point(box.x + box.width / 2, box.y + box.height / 2), cv::FONT_HERSHEY_PLAIN, 1.0, labelColour, 1,
                    cv::LINE_8);
    }
    return records;
}

}  // namespace Tallomir
