#pragma once

#include <QList>
#include <QObject>
#include <memory>

#include "DbExport.h"

class QGraphicsScene;

namespace Db {

class DbObject;

// The measurement objects of one document, kept in the scene that the document's view
// shows. The database owns the objects it holds: removeObject deletes the object, and
// destroying the database deletes the objects still in it.
class DB_EXPORT DataBase : public QObject {
    Q_OBJECT
public:
    explicit DataBase(QObject* parent = nullptr);
    ~DataBase() override;

    // false for a null object or one already held.
    bool addObject(DbObject* object);
    // false (and nothing deleted) for an object the database does not hold.
    bool removeObject(DbObject* object);
    QList<DbObject*> objects() const;

    void setAllSelectable(bool selectable);
    bool isAllSelectable() const { return allSelectable; }

    QGraphicsScene* scene() const;

signals:
    void objectAdded(Db::DbObject* object);
    void objectRemoved(Db::DbObject* object);

private:
    std::unique_ptr<QGraphicsScene> graphicsScene;
    QList<DbObject*> heldObjects;
    bool allSelectable = true;
};

}  // namespace Db
