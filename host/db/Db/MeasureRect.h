#pragma once

#include <QPointF>
#include <QRectF>

#include "DbExport.h"
#include "DbObject.h"

namespace Db {

// A rectangle between two corners, with its size as text.
class DB_EXPORT MeasureRect : public DbObject {
public:
    MeasureRect(const QPointF& corner1, const QPointF& corner2, QGraphicsItem* parent = nullptr);

    void reset(const QPointF& corner1, const QPointF& corner2);
    QRectF rect() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString sizeText() const;

    QPointF first;
    QPointF second;
};

}  // namespace Db
