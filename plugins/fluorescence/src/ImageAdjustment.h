#pragma once

#include <QColor>
#include <QWidget>

class QAction;
class QComboBox;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace Controls {
class SpinBoxSlider;
}

namespace Fluorescence {

class FluorescenceWidget;

// The "Process" panel of the fluorescence window: grey stretch levels, x and y shift,
// the probe or custom colour of the current channel, and the hand tool that drags the
// channel in the view. Every change goes to the window's current channel at once.
class ImageAdjustment : public QWidget {
    Q_OBJECT
public:
    explicit ImageAdjustment(FluorescenceWidget* window);
    // Keeps the custom colour and the hand direction in the application settings.
    ~ImageAdjustment() override;

    // A drag of the current layer: the axes the hand direction allows follow it, within
    // the shift boxes' ranges.
    void setShift(int x, int y);
    QColor customColour() const { return custom; }

public slots:
    // Shows the current channel's adjustments (the probe table without a selection).
    void onUpdate();

protected slots:
    void onInputMinChanged(int level);
    void onInputMaxChanged(int level);
    void onXShiftValueChanged(int pixels);
    void onYShiftValueChanged(int pixels);
    void onResetXShift();
    void onResetYShift();
    void onDyeItemChanged();
    void onResetColor();
    void onDyeTableContextMenu(const QPoint& position);
    void onSelectCusColor();
    void onClearCusColor();

private:
    void setupForm();
    void fillDyeTable();
    void paintCustomRow();

    FluorescenceWidget* window;
    QColor custom;
    QAction* chooseCustomAction;
    QAction* clearCustomAction;
    Controls::SpinBoxSlider* inputMinSlider;
    Controls::SpinBoxSlider* inputMaxSlider;
    QSpinBox* xShiftSpinBox;
    QSpinBox* yShiftSpinBox;
    QToolButton* handToolButton;
    QComboBox* handDirectComboBox;
    QTableWidget* dyeTableWidget;
};

}  // namespace Fluorescence
