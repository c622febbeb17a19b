#pragma once

#include <QMainWindow>

#include "GuiExport.h"

namespace Gui {

class GUI_EXPORT MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace Gui
