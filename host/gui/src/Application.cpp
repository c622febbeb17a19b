#include "Gui/Application.h"

#include "Gui/MainWindow.h"

namespace Gui {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Ovik"));
    window = std::make_unique<MainWindow>();
    window->show();
}

Application::~Application() = default;

}  // namespace Gui
