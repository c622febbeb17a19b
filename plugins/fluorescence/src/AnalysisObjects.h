#pragma once

#include <QGraphicsObject>
#include <QPen>

#include <Base/Geometry.h>

namespace Fluorescence {

// A region object drawn over the fluorescence view, in scene (pixel) coordinates.
class AnalysisObjectInterface : public QGraphicsObject {
    Q_OBJECT
public:
    using QGraphicsObject::QGraphicsObject;

    virtual QString typeName() const = 0;
    virtual double area() const = 0;
    // The mean grey level ((blue + green + red) / 3) of the current channel's display over
    // the pixels of the region inside the image; 0 when none is inside.
    virtual double intensity() const = 0;
};

// A handle of a region object: keeps 8 pixels on screen at any zoom, movable only while
// its object is selected.
class AnalysisPointObject : public AnalysisObjectInterface {
    Q_OBJECT
public:
    AnalysisPointObject(const QPointF& position, QGraphicsItem* parent);

    QString typeName() const override;
    double area() const override;
    double intensity() const override;
    void setMovable(bool movable);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void posHasChanged();

protected slots:
    void setX(YrDouble x);
    void setY(YrDouble y);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRectF paintedRect{-4, -4, 8, 8};
    bool pressed = false;
};

// A rectangle or circle between two handles, children of the object.
class AnalysisShapeObject : public AnalysisObjectInterface {
    Q_OBJECT
public:
    // Moves the handles to the two scene points.
    void setHandles(const QPointF& first, const QPointF& second);
    QPointF firstScenePoint() const;
    QPointF secondScenePoint() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    void reDraw();

protected:
    AnalysisShapeObject(const QPointF& first, const QPointF& second);
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // Draws the outline with the pen already set.
    virtual void drawShape(QPainter* painter) const = 0;
    // Sums the grey level over the pixels (x, y) of the current channel that lie inside the
    // image and for which inside(x, y) holds, within the bounds; the mean of them.
    double meanGrey(const QRect& bounds, bool (*inside)(const AnalysisShapeObject& shape, int x, int y)) const;

    AnalysisPointObject* firstHandle;
    AnalysisPointObject* secondHandle;

private:
    QPen selectedPen;
    QPen normalPen;
};

// Corners at the two handles.
class AnalysisRectObject : public AnalysisShapeObject {
    Q_OBJECT
public:
    AnalysisRectObject(const QPointF& corner, const QPointF& opposite);

    QString typeName() const override;
    double area() const override;
    double intensity() const override;
    QRectF boundingRect() const override;

protected:
    void drawShape(QPainter* painter) const override;
};

// Centre at the first handle, the rim through the second.
class AnalysisCircleObject : public AnalysisShapeObject {
    Q_OBJECT
public:
    AnalysisCircleObject(const QPointF& centre, const QPointF& rim);

    double radius() const;
    QString typeName() const override;
    double area() const override;
    double intensity() const override;
    QRectF boundingRect() const override;

protected:
    void drawShape(QPainter* painter) const override;
};

}  // namespace Fluorescence
