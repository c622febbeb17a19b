/*
 * Fills the menu with its single entry, which opens a message box about the widget collection.
 */
#include "WidgetsMenu.h"

#include <QMessageBox>

WidgetsMenu::WidgetsMenu(const QString& title, QWidget* parent) : QMenu(title, parent)
{
    addAction(QStringLiteral("About"), this, &WidgetsMenu::about);
}

void WidgetsMenu::about()
{
    // The box is modal, so about() returns only after the user closes it.
    QMessageBox::about(this, tr("About Ovik"),
                       tr("<h3>Ovik widgets</h3>"
                          "<p>The task panel and the spin box with slider of the Ovik microscope imaging "
                          "application, for its settings panels and windows.</p>"));
}
