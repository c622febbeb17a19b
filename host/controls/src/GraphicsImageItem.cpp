/*
 * Draws an image as a scene item and, on request, a round magnifier over it. Hover events record
 * the pointer position and schedule a repaint; paint then draws the image first and the lens on
 * top. The lens is computed afresh on each paint from the stored point and the painter's current
 * scale.
 */
#include "Controls/GraphicsImageItem.h"

#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

namespace {

// Lens size and enlargement in device pixels, so the lens looks the same at any zoom.
constexpr qreal kLensRadius = 70;
constexpr qreal kLensZoom = 4;

}  // namespace

namespace Controls {

GraphicsImageItem::GraphicsImageItem(QGraphicsItem* parent)
    : QGraphicsItem(parent)
{
}

GraphicsImageItem::~GraphicsImageItem() = default;

void GraphicsImageItem::setImage(const QImage& image)
{
    // Must come before the image changes, because boundingRect is derived from its size and the
    // scene has to drop the old area first.
    prepareGeometryChange();
    shown = image;
    update();
}

QRectF GraphicsImageItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(shown.size()));
}

void GraphicsImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!shown.isNull())
        painter->drawImage(QPointF(0, 0), shown);
}

ImageDisplayItem::ImageDisplayItem(QGraphicsItem* parent)
    : GraphicsImageItem(parent)
{
}

ImageDisplayItem::~ImageDisplayItem() = default;

void ImageDisplayItem::setMagnifierMode(bool on)
{
    magnifier = on;
    // Without hover events the lens can't appear, so switching the mode also switches their
    // delivery.
    setAcceptHoverEvents(on);
    // Even when switched on, the lens waits for the next pointer move to give it a position.
    lensShown = false;
    update();
}

void ImageDisplayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    GraphicsImageItem::paint(painter, option, widget);
    if (isLensShown())
        paintLens(painter);
}

// The lens stays inside the image: near an edge the part beyond it is cut off.
void ImageDisplayItem::paintLens(QPainter* painter)
{
    const qreal scale = painter->worldTransform().m11() > 0 ? painter->worldTransform().m11() : 1.0;
    // Dividing by the scale keeps the size on screen fixed. At scale 2 the radius is 35 item
    // units, or 70 device pixels, and the source radius is 8.75 image pixels.
    const qreal radius = kLensRadius / scale;
    const qreal sourceRadius = radius / kLensZoom;
    const QRectF source(lensPoint - QPointF(sourceRadius, sourceRadius), QSizeF(2 * sourceRadius, 2 * sourceRadius));
    const QRectF target(lensPoint - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    painter->save();
    QPainterPath lens;
    lens.addEllipse(target);
    QPainterPath inside;
    inside.addRect(boundingRect());
    painter->setClipPath(lens.intersected(inside));
    // Shows through where the image has transparent pixels, hiding the unmagnified image beneath.
    painter->fillRect(target, Qt::black);
    painter->drawImage(target, image(), source);
    painter->setPen(QPen(Qt::white, 2 / scale));
    painter->drawEllipse(target);
    painter->restore();
}

void ImageDisplayItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    lensShown = boundingRect().contains(event->pos());
    lensPoint = event->pos();
    update();
}

void ImageDisplayItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    lensShown = false;
    update();
}

}  // namespace Controls
