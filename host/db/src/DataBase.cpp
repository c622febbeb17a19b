/*
 * Keeps a list of objects beside the scene that draws them, and changes both together so that they
 * agree. Signals go out after the list and the scene have been updated.
 */
#include "Db/DataBase.h"

#include <QGraphicsScene>

#include "Db/DbObject.h"

namespace Db {

DataBase::DataBase(QObject* parent)
    : QObject(parent)
    , graphicsScene(std::make_unique<QGraphicsScene>())
{
}

DataBase::~DataBase()
{
    // The scene deletes the objects still in it.
    heldObjects.clear();
}

bool DataBase::addObject(DbObject* object)
{
    if (!object || heldObjects.contains(object))
        return false;
    heldObjects.append(object);
    // New objects take the present setting, so those added after setAllSelectable(false) match the
    // rest.
    object->setFlag(QGraphicsItem::ItemIsSelectable, allSelectable);
    graphicsScene->addItem(object);
    emit objectAdded(object);
    return true;
}

bool DataBase::removeObject(DbObject* object)
{
    if (!heldObjects.removeOne(object))
        return false;
    // removeItem hands ownership back, so the object is deleted here, after the signal, while
    // directly connected receivers can still use it.
    graphicsScene->removeItem(object);
    emit objectRemoved(object);
    delete object;
    return true;
}

QList<DbObject*> DataBase::objects() const
{
    return heldObjects;
}

void DataBase::setAllSelectable(bool selectable)
{
    allSelectable = selectable;
    for (DbObject* object : heldObjects) {
        object->setFlag(QGraphicsItem::ItemIsSelectable, selectable);
        if (!selectable)
            object->setSelected(false);
    }
}

QGraphicsScene* DataBase::scene() const
{
    return graphicsScene.get();
}

}  // namespace Db
