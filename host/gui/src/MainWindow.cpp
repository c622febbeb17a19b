#include "Gui/MainWindow.h"

namespace Gui {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Ovik"));
    resize(1024, 768);
}

}  // namespace Gui
