#pragma once

#include <QDialog>

#include "GuiExport.h"

class QComboBox;
class QDoubleSpinBox;

namespace Gui {

// Sets the host's length calibration (Db: YrDbCurrentCalibration): the unit and the length of
// one image pixel in it, or none (lengths in pixels). Accepting makes it current and keeps it
// in the application settings.
class GUI_EXPORT CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalibrationDialog(QWidget* parent = nullptr);
    ~CalibrationDialog() override;

    void accept() override;

private:
    QComboBox* unitBox;
    QDoubleSpinBox* lengthBox;
};

// Makes the calibration kept in the application settings current (at start-up).
GUI_EXPORT void restoreCalibration();

}  // namespace Gui
