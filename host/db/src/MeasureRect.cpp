/*
 * Draws a rectangle from two stored corners with its size written above it. Painting, bounds and
 * text all go through rect(), so the corners may be given in any order.
 */
#include "Db/MeasureRect.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace Db {

MeasureRect::MeasureRect(const QPointF& corner1, const QPointF& corner2, QGraphicsItem* parent)
    : DbObject(parent)
    , first(corner1)
    , second(corner2)
{
}

void MeasureRect::reset(const QPointF& corner1, const QPointF& corner2)
{
    // Has to come before the corners change, because the scene still needs the old bounds.
    prepareGeometryChange();
    first = corner1;
    second = corner2;
    update();
}

QRectF MeasureRect::rect() const
{
    // Corners (10, 20) and (4, 5) give a rectangle at (4, 5), 6 wide and 15 high.
    return QRectF(first, second).normalized();
}

QString MeasureRect::sizeText() const
{
    const QRectF area = rect();
    // Rounds to whole numbers: 12.6 by 3.2 reads "13 x 3".
    return QStringLiteral("%1 x %2").arg(area.width(), 0, 'f', 0).arg(area.height(), 0, 'f', 0);
}

QRectF MeasureRect::boundingRect() const
{
    QRectF bounds = rect().adjusted(-2, -2, 2, 2);
    if (isTextVisible()) {
        const QFontMetricsF metrics{QFont()};
        const QRectF text = metrics.boundingRect(sizeText());
        // For text 14 high, this box runs from 16 to 2 units above the top edge.
        bounds |= QRectF(rect().topLeft() + QPointF(0, -text.height() - 2), text.size());
    }
    return bounds;
}

void MeasureRect::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPen pen(isSelected() ? Qt::yellow : Qt::green);
    // A cosmetic pen keeps its width on screen at any zoom.
    pen.setCosmetic(true);
    pen.setWidth(isTemp() ? 1 : 2);
    if (isTemp())
        pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect());
    if (isTextVisible())
        painter->drawText(rect().topLeft() + QPointF(0, -4), sizeText());
}

}  // namespace Db
