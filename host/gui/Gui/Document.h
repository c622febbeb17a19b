#pragma once

#include <QObject>
#include <QString>

#include "GuiExport.h"

namespace Db {
class DataBase;
}

namespace Gui {

// A document of the host: a title, a kind and the database of its measurement objects,
// which a view draws over the document's contents.
class GUI_EXPORT Document : public QObject {
    Q_OBJECT
public:
    explicit Document(const QString& title, QObject* parent = nullptr);
    ~Document() override;

    virtual QString documentType() const;
    QString title() const { return documentTitle; }
    void setTitle(const QString& title);

    Db::DataBase* dataBase() const;

signals:
    void titleChanged(const QString& title);

private:
    QString documentTitle;
    Db::DataBase* measurements;  // child of the document
};

}  // namespace Gui

// The document of the view the user works in (the live camera view while a camera is
// shown), or null when no document is open.
GUI_EXPORT Gui::Document* YrGuiGetActiveDocument();
