#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <initializer_list>

#include <Controls/TaskPanel.h>

#include "EnhancementControls.h"

class QToolButton;

namespace CameraDevice {

// What the settings panels of the GigE and stream-capture cameras have in common: their
// task pages, the host's commands on their tool buttons, and the image type and enhancement
// controls, whose every change goes into the current profile through `storeControls`.
class SettingsPanel : public Controls::TaskPanel {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent = nullptr);

protected:
    struct HostCommand {
        QToolButton* button;
        const char* command;
    };

    // Makes every page a task; the `hidden` ones leave the panel but keep their controls,
    // which still carry their values between the profiles and the panel. The `titled` ones
    // show their title, unfolded.
    void arrangePages(const QList<QWidget*>& pages, const QList<QWidget*>& hidden,
                      const QList<QPair<QWidget*, QString>>& titled);
    // Gives each button the host's action of that name, where the host has one.
    void useHostCommands(std::initializer_list<HostCommand> commands);
    void connectEnhancement(const EnhancementControls& controls);
    // Copies the controls into the current profile.
    virtual void storeControls() = 0;

protected slots:
    void onRestartCamera(bool checked);
    void onImageTypeChanged(int index);
    void onDenoiseChecked(bool checked);
    void onDenoiseMethodChanged(int index);
    void onUsmSharpenCheckBoxChanged(bool checked);
    void onUsmRadiusDoubleSpinBoxChanged(double value);
    void onUsmAmountDoubleSpinBoxChanged(double value);
    void onUsmRadiusSliderChanged(int value);
    void onUsmAmountSliderChanged(int value);
    void onUsmThresholdSliderChanged(int value);
    void onLensDistortCheckBoxChanged(bool checked);
    void onLensBrightenDoubleSpinBoxChanged(double value);
    void onLensBrightenSliderChanged(int value);
    void onLensParam1DoubleSpinBoxChanged(double value);
    void onLensParam1SliderChanged(int value);
    void onLensParam2DoubleSpinBoxChanged(double value);
    void onLensParam2SliderChanged(int value);

private:
    EnhancementControls enhancement{};
};

}  // namespace CameraDevice
