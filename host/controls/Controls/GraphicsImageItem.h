#pragma once

#include <QGraphicsItem>
#include <QImage>

#include "ControlsExport.h"

namespace Controls {

// A graphics item that draws an image with its top-left corner at the item's origin,
// one image pixel per item unit, so scene coordinates of an item at the origin are
// image pixel coordinates.
class CONTROLS_EXPORT GraphicsImageItem : public QGraphicsItem {
public:
    explicit GraphicsImageItem(QGraphicsItem* parent = nullptr);
    ~GraphicsImageItem() override;

    void setImage(const QImage& image);
    QImage image() const { return shown; }
    // The shown image, to change its pixels in place; call update() for the changed part.
    QImage& editableImage() { return shown; }

    // (0, 0, image width, image height); empty without an image.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage shown;
};

// An image item that can show a magnifier: while magnifier mode is on and the pointer
// hovers over the image, a round lens centred on the pointer shows the pixels around it
// enlarged four times, at the same size on screen whatever the view's zoom.
class CONTROLS_EXPORT ImageDisplayItem : public GraphicsImageItem {
public:
    explicit ImageDisplayItem(QGraphicsItem* parent = nullptr);
    ~ImageDisplayItem() override;

    void setMagnifierMode(bool on);
    bool magnifierMode() const { return magnifier; }
    bool isLensShown() const { return lensShown; }
    // The image point the lens shows while it is shown.
    QPointF lensCentre() const { return lensPoint; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void paintLens(QPainter* painter);

    bool magnifier = false;
    bool lensShown = false;
    QPointF lensPoint;
};

}  // namespace Controls
