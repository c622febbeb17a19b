/*
 * Base document with a title and a database, plus a lookup of the active document through the main
 * window.
 */
#include "Gui/Document.h"

#include <Db/DataBase.h>

#include "Gui/MainWindow.h"

namespace Gui {

Document::Document(const QString& title, QObject* parent)
    : QObject(parent)
    , documentTitle(title)
    , measurements(new Db::DataBase(this))
{
}

Document::~Document() = default;

QString Document::documentType() const
{
    return QStringLiteral("Document");
}

void Document::setTitle(const QString& title)
{
    documentTitle = title;
    // Emitted on each call, even when the title stays the same.
    emit titleChanged(title);
}

Db::DataBase* Document::dataBase() const
{
    return measurements;
}

}  // namespace Gui

Gui::Document* YrGuiGetActiveDocument()
{
    // Without a main window there is no active document, so callers must accept null.
    Gui::MainWindow* window = Gui::MainWindow::instance();
    return window ? window->activeDocument() : nullptr;
}
