#pragma once

#include <QColor>
#include <QList>
#include <QPen>
#include <QPixmap>
#include <QWidget>

namespace Tallomir {

// One curve of values drawn into a pixmap with a hatched fill under it, and vertical
// dotted markers over it at value positions. The curve keeps the size the widget had when
// it was drawn.
class HistogramWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistogramWidget(QWidget* parent = nullptr);
    ~HistogramWidget() override;

    // Draws the curve (the caller repaints). Values of 0 or below everywhere scale as if the
    // largest were 1; a single value is drawn as one point.
    void setCurve(const float* values, int count, const QColor& colour);
    void setCurve(const int* values, int count, const QColor& colour);
    void setFillColor(const QColor& colour);
    void setMarkerColor(const QColor& colour);
    // Returns the new marker's key.
    int addMarker(int position);
    void setMarkerValue(int key, int position);
    void clearMarkers();

    double xStep() const { return step; }
    double yScale() const { return scale; }
    // Marker positions in list order.
    QList<int> markerPositions() const;
    QPixmap curve() const { return curvePixmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Marker {
        int key;
        int position;
    };

    void drawCurve(const std::vector<double>& values, const QColor& colour);
    int insertionIndex(int position) const;

    double step = 0;
    double scale = 0;
    QPixmap curvePixmap;
    QList<Marker> markers;
    int nextKey = 0;
    QList<QColor> fillColours;
    QPen markerPen;
};

}  // namespace Tallomir
