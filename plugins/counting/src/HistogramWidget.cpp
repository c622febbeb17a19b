/*
 * Draws a curve once into a pixmap, then puts the pixmap and the markers on screen at each
 * repaint. Both setCurve() overloads convert their values to double for drawCurve(), which also
 * stores the horizontal step. paintEvent() places markers with that same step, so a marker at
 * position p stands over value p of the curve. The fill colour has to be set before the curve,
 * because drawCurve() paints it into the pixmap.
 */
#include "HistogramWidget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace Tallomir {

namespace {

constexpr int kTopMargin = 20;

}  // namespace

HistogramWidget::HistogramWidget(QWidget* parent)
    : QWidget(parent)
    , markerPen(QBrush(Qt::black, Qt::SolidPattern), 2, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin)
{
    setMinimumSize(200, 150);
    curvePixmap = QPixmap(size());
    curvePixmap.fill(Qt::white);
}

HistogramWidget::~HistogramWidget() = default;

void HistogramWidget::setCurve(const float* values, int count, const QColor& colour)
{
    // A negative count gives an empty curve instead of an invalid iterator range.
    drawCurve(std::vector<double>(values, values + std::max(count, 0)), colour);
}

void HistogramWidget::setCurve(const int* values, int count, const QColor& colour)
{
    drawCurve(std::vector<double>(values, values + std::max(count, 0)), colour);
}

void HistogramWidget::drawCurve(const std::vector<double>& values, const QColor& colour)
{
    // For 256 values on a widget 200 wide the step is 198 / 255, about 0.78, which puts value 0 at
    // x = 1 and value 255 at x = 199.
    const int count = static_cast<int>(values.size());
    // One value stands at the left edge; a curve of no value above 0 lies on the bottom.
    step = count > 1 ? (width() - 2) / double(count - 1) : 0.0;
    const double largest = std::max(0.0, values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()));
    // The largest value ends kTopMargin below the top: at height 150 and a largest value of 0.05
    // the scale is 2600, and 0.05 * 2600 = 130.
    scale = (height() - kTopMargin) / (largest > 0 ? largest : 1.0);

    curvePixmap = QPixmap(size());
    curvePixmap.fill(Qt::white);
    QPainter painter(&curvePixmap);
    QPainterPath path;
    path.moveTo(0, height());
    for (int j = 0; j < count; ++j)
        path.lineTo(j * step + 1, height() - values[static_cast<size_t>(j)] * scale);
    painter.strokePath(path, QPen(QBrush(colour, Qt::SolidPattern), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The hatching fills the area under the curve, down to the bottom edge.
    if (!fillColours.isEmpty()) {
        QPainterPath area = path;
        area.lineTo(width() - 1, height());
        area.lineTo(0, height());
        painter.fillPath(area, QBrush(fillColours.first(), Qt::Dense3Pattern));
    }
}

void HistogramWidget::setFillColor(const QColor& colour)
{
    if (fillColours.isEmpty())
        fillColours.append(colour);
    else
        fillColours[0] = colour;
}

void HistogramWidget::setMarkerColor(const QColor& colour)
{
    markerPen.setColor(colour);
}

// Equal positions do not count as smaller, so a new marker goes in front of those at its position.
int HistogramWidget::insertionIndex(int position) const
{
    int index = 0;
    while (index < markers.size() && markers[index].position < position)
        ++index;
    return index;
}

int HistogramWidget::addMarker(int position)
{
    const int key = nextKey++;
    markers.insert(insertionIndex(position), {key, position});
    return key;
}

void HistogramWidget::setMarkerValue(int key, int position)
{
    for (int i = 0; i < markers.size(); ++i) {
        if (markers[i].key != key)
            continue;
        markers[i].position = position;
        markers.move(i, std::min(insertionIndex(position), i));
        return;
    }
}

void HistogramWidget::clearMarkers()
{
    markers.clear();
    // Keys start at 0 again, so a key from before the clearing may later name another marker.
    nextKey = 0;
}

QList<int> HistogramWidget::markerPositions() const
{
    QList<int> positions;
    for (const Marker& marker : markers)
        positions.append(marker.position);
    return positions;
}

void HistogramWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The pixmap is not stretched to a resized widget; the curve has to be set again for that.
    painter.drawPixmap(QPoint(0, 0), curvePixmap, rect());
    painter.setPen(markerPen);
    for (const Marker& marker : markers) {
        const double x = step * marker.position + 1;
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
}

}  // namespace Tallomir
