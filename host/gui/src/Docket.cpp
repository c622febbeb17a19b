/*
 * A dock panel tied to a command by name, which unchecks the command's action when the panel
 * closes.
 */
#include "Gui/Docket.h"

#include <QAction>

#include "Gui/Command.h"

namespace Gui {

Docket::Docket(const QString& title, const QString& commandName, QWidget* parent)
    : QDockWidget(title, parent)
    , command(commandName)
{
}

void Docket::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    const CmdBase* toggle = CommandManager::instance()->command(command);
    // setChecked emits toggled but not triggered, so a command run from triggered does not run
    // again here.
    if (toggle && toggle->action() && toggle->action()->isCheckable())
        toggle->action()->setChecked(false);
}

}  // namespace Gui
