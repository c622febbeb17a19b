/*
 * Draws the regions placed over the fluorescence view and measures them. A shape owns two handles
 * as child items, and its outline, area and mean grey are worked out afresh from the handle
 * positions, so no second copy of the geometry has to be kept in step. A moved handle emits
 * posHasChanged, which runs reDraw on its shape; selecting the shape makes its handles visible and
 * movable. The grey sums take item coordinates as pixel coordinates, which holds while the shape
 * itself stays at the scene origin.
 */
#include "AnalysisObjects.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

#include "CmdFluorescence.h"
#include "FluorescenceWidget.h"

namespace Fluorescence {

namespace {

// Half the width of a handle: boundingRect reaches this far to either side of the handle's
// position.
constexpr qreal kHandleDevicePixels = 4;
constexpr double kPi = 3.141592653589793;

// The size in item units of kHandleDevicePixels on the screen of the first view.
qreal handleUnits(const QGraphicsItem* item)
{
    const QGraphicsScene* scene = item->scene();
    // With no scene or view there is no zoom to read, so the size is taken as at scale 1.
    if (!scene || scene->views().isEmpty())
        return kHandleDevicePixels;
    // m11 is the view's horizontal scale: at 2 the result is 4 / 2 = 2 units, at 0.5 it is 8. A
    // scale of zero or below falls back to the unscaled size, which also avoids dividing by zero.
    const qreal scale = scene->views().first()->transform().m11();
    return scale > 0 ? kHandleDevicePixels / scale : kHandleDevicePixels;
}

}  // namespace

AnalysisPointObject::AnalysisPointObject(const QPointF& position, QGraphicsItem* parent)
    : AnalysisObjectInterface(parent)
{
    setPos(position);
    // Set after setPos, so the starting position does not pass through itemChange as a move.
    setFlag(ItemSendsGeometryChanges);
    setMovable(false);
}

QString AnalysisPointObject::typeName() const
{
    return tr("Point Tool");
}

// A point encloses nothing, so it has no area and no pixels to average; both are zero.
double AnalysisPointObject::area() const
{
    return 0;
}

double AnalysisPointObject::intensity() const
{
    return 0;
}

// The flag does double duty: paint reads it too, so a handle that cannot be moved is not drawn
// either.
void AnalysisPointObject::setMovable(bool movable)
{
    setFlag(ItemIsMovable, movable);
    setCursor(movable ? Qt::SizeAllCursor : Qt::CrossCursor);
    update();
}

QRectF AnalysisPointObject::boundingRect() const
{
    const qreal w = handleUnits(this);
    return QRectF(-w, -w, 2 * w, 2 * w);
}

void AnalysisPointObject::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!(flags() & ItemIsMovable))
        return;
    const QRectF rect = boundingRect();
    const qreal w = rect.width() / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::darkGray);
    painter->drawEllipse(QRectF(1 - w, 1 - w, w, w));
    QRadialGradient gradient(-3, -3, 10);
    // While pressed, the highlight moves from the upper left to the lower right and the two
    // colours swap ends, which makes the handle look pushed in.
    if (pressed) {
        gradient.setCenter(3, 3);
        gradient.setFocalPoint(3, 3);
        gradient.setColorAt(1, QColor(Qt::yellow).lighter(120));
        gradient.setColorAt(0, QColor(Qt::darkYellow).lighter(120));
    } else {
        gradient.setColorAt(0, Qt::yellow);
        gradient.setColorAt(1, Qt::darkYellow);
    }
    painter->setBrush(gradient);
    painter->setPen(QPen(Qt::black, 0));
    painter->drawEllipse(rect);
}

void AnalysisPointObject::setX(YrDouble x)
{
    if (x != pos().x())
        setPos(x, pos().y());
}

void AnalysisPointObject::setY(YrDouble y)
{
    if (y != pos().y())
        setPos(pos().x(), y);
}

QVariant AnalysisPointObject::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Reported after the move, not before it, so that slots already read the new pos().
    if (change == ItemPositionHasChanged)
        emit posHasChanged();
    return AnalysisObjectInterface::itemChange(change, value);
}

void AnalysisPointObject::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    pressed = true;
    update();
    AnalysisObjectInterface::mousePressEvent(event);
}

void AnalysisPointObject::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    pressed = false;
    update();
    AnalysisObjectInterface::mouseReleaseEvent(event);
}

// The handles are children of the shape, so Qt deletes them with it and their pos() is in the
// shape's coordinates.
AnalysisShapeObject::AnalysisShapeObject(const QPointF& first, const QPointF& second)
    : firstHandle(new AnalysisPointObject(first, this))
    , secondHandle(new AnalysisPointObject(second, this))
    , selectedPen(Qt::blue, 0, Qt::DashDotLine)
    , normalPen(Qt::blue, 0, Qt::SolidLine)
{
    setFlag(ItemIsSelectable);
    setFlag(ItemSendsGeometryChanges);
    connect(firstHandle, &AnalysisPointObject::posHasChanged, this, &AnalysisShapeObject::reDraw);
    connect(secondHandle, &AnalysisPointObject::posHasChanged, this, &AnalysisShapeObject::reDraw);
}

// Each setPos that changes a position emits on its own, so reDraw can run once with the first
// handle moved and the second still at its old place.
void AnalysisShapeObject::setHandles(const QPointF& first, const QPointF& second)
{
    firstHandle->setPos(mapFromScene(first));
    secondHandle->setPos(mapFromScene(second));
}

QPointF AnalysisShapeObject::firstScenePoint() const
{
    return firstHandle->scenePos();
}

QPointF AnalysisShapeObject::secondScenePoint() const
{
    return secondHandle->scenePos();
}

void AnalysisShapeObject::reDraw()
{
    FluorescenceWidget* window = GetMainWindow();
    if (window && window->view()) {
        prepareGeometryChange();
        update();
    }
}

QVariant AnalysisShapeObject::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // The handles follow the selection, so a drag can change only a selected shape.
    if (change == ItemSelectedHasChanged) {
        firstHandle->setMovable(value.toBool());
        secondHandle->setMovable(value.toBool());
    }
    return AnalysisObjectInterface::itemChange(change, value);
}

void AnalysisShapeObject::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Both pens have width 0, which Qt draws one pixel wide at any zoom.
    if (isSelected()) {
        painter->setPen(selectedPen);
        painter->setBrush(Qt::NoBrush);
    } else {
        painter->setPen(normalPen);
        painter->setRenderHint(QPainter::Antialiasing);
    }
    drawShape(painter);
}

// Visits the bounds row by row with both edges included, and averages the pixels that pass the
// test. The test is a plain function pointer, so a lambda given here cannot capture anything and
// gets the shape as an argument instead. Without a current image, or when no pixel counts, the
// result is 0.
double AnalysisShapeObject::meanGrey(const QRect& bounds,
                                     bool (*inside)(const AnalysisShapeObject& shape, int x, int y)) const
{
    FluorescenceWidget* window = GetMainWindow();
    const FluorescenceImage* image = window ? window->currentImage() : nullptr;
    if (!image)
        return 0;
    double sum = 0;
    long counted = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            if (!inside(*this, x, y))
                continue;
            const PixelValues value = image->pixel(x, y);
            // A negative first value marks a pixel to leave out; it must not enter the count
            // either, or it would pull the mean down.
            if (value[0] < 0)
                continue;
            sum += (value[0] + value[1] + value[2]) / 3;
            ++counted;
        }
    }
    return counted > 0 ? sum / counted : 0.0;
}

AnalysisRectObject::AnalysisRectObject(const QPointF& corner, const QPointF& opposite)
    : AnalysisShapeObject(corner, opposite)
{
}

QString AnalysisRectObject::typeName() const
{
    return tr("Rectangle Tool");
}

// The absolute differences make the order of the corners irrelevant: (10, 20) and (30, 50) give 20
// * 30 = 600, as do the same corners swapped.
double AnalysisRectObject::area() const
{
    const QPointF a = firstScenePoint();
    const QPointF b = secondScenePoint();
    return std::abs(a.x() - b.x()) * std::abs(a.y() - b.y());
}

// Since both edges count, more pixels are averaged than area() says: corners (10, 20) and (30, 50)
// cover 21 columns and 31 rows, 651 pixels against an area of 600.
double AnalysisRectObject::intensity() const
{
    const QPointF a = firstHandle->pos();
    const QPointF b = secondHandle->pos();
    // Both edges count: from the smaller coordinate truncated towards zero up to the larger.
    const int left = static_cast<int>(std::min(a.x(), b.x()));
    const int top = static_cast<int>(std::min(a.y(), b.y()));
    // Rounded down, not towards zero: a right edge at -0.5 becomes -1, so column 0 is not taken
    // in.
    const int right = static_cast<int>(std::floor(std::max(a.x(), b.x())));
    const int bottom = static_cast<int>(std::floor(std::max(a.y(), b.y())));
    return meanGrey(QRect(QPoint(left, top), QPoint(right, bottom)),
                    [](const AnalysisShapeObject&, int, int) { return true; });
}

// Built from the smaller coordinates, so width and height stay positive when one handle is dragged
// past the other.
QRectF AnalysisRectObject::boundingRect() const
{
    const QPointF a = firstHandle->pos();
    const QPointF b = secondHandle->pos();
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

void AnalysisRectObject::drawShape(QPainter* painter) const
{
    painter->drawRect(boundingRect());
}

AnalysisCircleObject::AnalysisCircleObject(const QPointF& centre, const QPointF& rim)
    : AnalysisShapeObject(centre, rim)
{
}

double AnalysisCircleObject::radius() const
{
    return Base::QCalcLineDistance(firstScenePoint(), secondScenePoint());
}

QString AnalysisCircleObject::typeName() const
{
    return tr("Circle Tool");
}

double AnalysisCircleObject::area() const
{
    const double r = radius();
    return r * (r * kPi);
}

// Takes the square around the circle as bounds and lets the distance test pick the pixels, the rim
// included. With centre (10, 10) and radius 2 the square has 5 * 5 = 25 candidates, of which 13
// lie within the radius.
double AnalysisCircleObject::intensity() const
{
    const QPointF centre = firstHandle->pos();
    const double r = radius();
    const QRect bounds(QPoint(static_cast<int>(centre.x() - r), static_cast<int>(centre.y() - r)),
                       QPoint(static_cast<int>(centre.x() + r), static_cast<int>(centre.y() + r)));
    return meanGrey(bounds, [](const AnalysisShapeObject& shape, int x, int y) {
        // The cast holds because meanGrey passes on the very object it was called on, here a
        // circle.
        const auto& circle = static_cast<const AnalysisCircleObject&>(shape);
        return Base::QCalcLineDistance(QPointF(x, y), circle.firstHandle->pos()) <= circle.radius();
    });
}

QRectF AnalysisCircleObject::boundingRect() const
{
    const QPointF centre = firstHandle->pos();
    const double r = radius();
    return QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
}

void AnalysisCircleObject::drawShape(QPainter* painter) const
{
    painter->drawEllipse(firstHandle->pos(), radius(), radius());
}

}  // namespace Fluorescence
