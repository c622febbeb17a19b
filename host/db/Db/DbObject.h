#pragma once

#include <QGraphicsItem>

#include "DbExport.h"

namespace Db {

// A measurement object of a document's database, drawn over the image in image
// coordinates. A temporary object is shown while the user draws and never saved.
class DB_EXPORT DbObject : public QGraphicsItem {
public:
    explicit DbObject(QGraphicsItem* parent = nullptr);
    ~DbObject() override;

    bool isTextVisible() const { return textVisible; }
    void setTextVisible(bool visible);
    bool isTemp() const { return temp; }
    void setTemp(bool temporary);

private:
    bool textVisible = true;
    bool temp = false;
};

}  // namespace Db
