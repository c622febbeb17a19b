#pragma once

#include <QDockWidget>
#include <QString>

#include "GuiExport.h"

namespace Gui {

// A dock of the host window that a feature plug-in fills, registered under a key. Closed by
// its own close button, it unchecks the menu toggle of its command, which then shows it
// again at the next click.
class GUI_EXPORT Docket : public QDockWidget {
    Q_OBJECT
public:
    Docket(const QString& title, const QString& commandName, QWidget* parent = nullptr);

    // The command that toggles the dock.
    QString commandName() const { return command; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString command;
};

}  // namespace Gui
