#include "Gui/Docket.h"

namespace Gui {

Docket::Docket(const QString& title, const QString& commandName, QWidget* parent)
    : QDockWidget(title, parent)
    , command(commandName)
{
}

}  // namespace Gui
