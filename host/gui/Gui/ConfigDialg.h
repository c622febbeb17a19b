#pragma once

#include <QDialog>

#include "GuiExport.h"

class QFormLayout;

namespace Gui {

// The host's configuration dialog: the stage controller's settings (group "Stagora" of the
// application settings: serial port and line, jog step, speeds, the preset positions and
// the time allowed for a move). OK writes them; Cancel leaves them.
class GUI_EXPORT ConfigDialg : public QDialog {
    Q_OBJECT
public:
    explicit ConfigDialg(QWidget* parent = nullptr);
    ~ConfigDialg() override;

    void accept() override;

private:
    class Fields;
    Fields* fields;
};

}  // namespace Gui
