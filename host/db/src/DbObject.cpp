/*
 * Keeps the two flags that derived items read when painting, and asks for a repaint when text
 * visibility changes.
 */
#include "Db/DbObject.h"

namespace Db {

DbObject::DbObject(QGraphicsItem* parent)
    : QGraphicsItem(parent)
{
}

DbObject::~DbObject() = default;

void DbObject::setTextVisible(bool visible)
{
    textVisible = visible;
    update();
}

void DbObject::setTemp(bool temporary)
{
    temp = temporary;
}

}  // namespace Db
