#pragma once

#include <QDockWidget>
#include <QString>

#include "GuiExport.h"

namespace Gui {

// A dock of the host window that a feature plug-in fills, registered under a key.
class GUI_EXPORT Docket : public QDockWidget {
    Q_OBJECT
public:
    Docket(const QString& title, const QString& commandName, QWidget* parent = nullptr);

    // The command that toggles the dock.
    QString commandName() const { return command; }

private:
    QString command;
};

}  // namespace Gui
