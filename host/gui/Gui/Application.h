#pragma once

#include <QApplication>
#include <memory>

#include "GuiExport.h"

namespace Gui {

class MainWindow;

// The host application: a QApplication that owns and shows the host's main window.
class GUI_EXPORT Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    MainWindow* mainWindow() const { return window.get(); }

private:
    std::unique_ptr<MainWindow> window;
};

}  // namespace Gui
