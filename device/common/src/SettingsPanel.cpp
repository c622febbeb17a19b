/*
 * Base panel for camera settings: arranges the task pages, ties buttons to host commands and
 * reacts to the image enhancement controls. connectEnhancement keeps the control pointers and
 * connects their signals to the slots below. Where a value has both a spin box and a slider, the
 * slot first brings the partner into line; the control slots then end in storeControls, so a
 * change by hand is stored at once.
 */
#include "SettingsPanel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSlider>
#include <QToolButton>

#include <Gui/Action.h>

namespace CameraDevice {

SettingsPanel::SettingsPanel(QWidget* parent) : Controls::TaskPanel(parent) {}

void SettingsPanel::arrangePages(const QList<QWidget*>& pages, const QList<QWidget*>& hidden,
                                 const QList<QPair<QWidget*, QString>>& titled)
{
    // Every page is added first, hidden ones too, because the later loops look pages up by their
    // index in the panel. The hidden and titled lists should therefore name only pages from this
    // list.
    for (QWidget* page : pages)
        addTask(page, QString());
    for (QWidget* page : hidden) {
        // The index is looked up for each page, since a removal shifts the ones behind it.
        removeTask(indexOf(page));
        // As a child of the panel, the removed page and its controls live on and are deleted with
        // it. The explicit hide keeps the page from appearing when the panel is shown.
        page->setParent(this);
        page->hide();
    }
    for (const auto& [page, title] : titled) {
        setTaskTitle(indexOf(page), title);
        setTaskState(indexOf(page), true);
    }
}

void SettingsPanel::useHostCommands(std::initializer_list<HostCommand> commands)
{
    for (const HostCommand& entry : commands) {
        // A command the host does not know leaves its button as it was; otherwise the button takes
        // over the action's icon, text and enabled state.
        if (QAction* action = YrGuiGetAction(QString::fromLatin1(entry.command)))
            entry.button->setDefaultAction(action);
    }
}

void SettingsPanel::connectEnhancement(const EnhancementControls& controls)
{
    // The pointers are copied before connecting because the slots use this member. Call this once
    // per panel: a second call would connect the slots again, and each change would be stored
    // twice.
    enhancement = controls;
    using Self = SettingsPanel;
    const auto doubleChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    const EnhancementControls& c = enhancement;
    // The group boxes use clicked, which setChecked from code does not emit. The valueChanged and
    // currentIndexChanged signals below also fire when code changes a control, so loading a
    // profile into the controls reaches the slots unless signals are blocked.
    connect(c.denoise, &QGroupBox::clicked, this, &Self::onDenoiseChecked);
    connect(c.denoiseMethod, indexChanged, this, &Self::onDenoiseMethodChanged);
    connect(c.usmSharpen, &QGroupBox::clicked, this, &Self::onUsmSharpenCheckBoxChanged);
    connect(c.usmRadius, doubleChanged, this, &Self::onUsmRadiusDoubleSpinBoxChanged);
    connect(c.usmAmount, doubleChanged, this, &Self::onUsmAmountDoubleSpinBoxChanged);
    connect(c.usmRadiusSlider, &QSlider::valueChanged, this, &Self::onUsmRadiusSliderChanged);
    connect(c.usmAmountSlider, &QSlider::valueChanged, this, &Self::onUsmAmountSliderChanged);
    connect(c.usmThresholdSlider, &QSlider::valueChanged, this, &Self::onUsmThresholdSliderChanged);
    connect(c.lensDistort, &QGroupBox::clicked, this, &Self::onLensDistortCheckBoxChanged);
    connect(c.lensBrighten, doubleChanged, this, &Self::onLensBrightenDoubleSpinBoxChanged);
    connect(c.lensBrightenSlider, &QSlider::valueChanged, this, &Self::onLensBrightenSliderChanged);
    connect(c.lensParam1, doubleChanged, this, &Self::onLensParam1DoubleSpinBoxChanged);
    connect(c.lensParam1Slider, &QSlider::valueChanged, this, &Self::onLensParam1SliderChanged);
    connect(c.lensParam2, doubleChanged, this, &Self::onLensParam2DoubleSpinBoxChanged);
    connect(c.lensParam2Slider, &QSlider::valueChanged, this, &Self::onLensParam2SliderChanged);
}

// Connected to nothing: the stop action's second press restarts the camera.
void SettingsPanel::onRestartCamera(bool) {}

void SettingsPanel::onImageTypeChanged(int)
{
    storeControls();
}

void SettingsPanel::onDenoiseChecked(bool)
{
    storeControls();
}

void SettingsPanel::onDenoiseMethodChanged(int)
{
    storeControls();
}

void SettingsPanel::onUsmSharpenCheckBoxChanged(bool)
{
    storeControls();
}

void SettingsPanel::onUsmRadiusDoubleSpinBoxChanged(double value)
{
    // The slider moves before the store, so the pair agrees by the time the controls are stored.
    followSpinBox(enhancement.usmRadiusSlider, value);
    storeControls();
}

void SettingsPanel::onUsmAmountDoubleSpinBoxChanged(double value)
{
    followSpinBox(enhancement.usmAmountSlider, value);
    storeControls();
}

void SettingsPanel::onUsmRadiusSliderChanged(int value)
{
    // The opposite direction: the slider leads and the spin box follows, again before storing.
    followSlider(enhancement.usmRadius, value);
    storeControls();
}

void SettingsPanel::onUsmAmountSliderChanged(int value)
{
    followSlider(enhancement.usmAmount, value);
    storeControls();
}

void SettingsPanel::onUsmThresholdSliderChanged(int)
{
    // The threshold has only a slider connected, so no partner has to follow.
    storeControls();
}

void SettingsPanel::onLensDistortCheckBoxChanged(bool)
{
    storeControls();
}

void SettingsPanel::onLensBrightenDoubleSpinBoxChanged(double value)
{
    followSpinBox(enhancement.lensBrightenSlider, value);
    storeControls();
}

void SettingsPanel::onLensBrightenSliderChanged(int value)
{
    followSlider(enhancement.lensBrighten, value);
    storeControls();
}

void SettingsPanel::onLensParam1DoubleSpinBoxChanged(double value)
{
    followSpinBox(enhancement.lensParam1Slider, value);
    storeControls();
}

void SettingsPanel::onLensParam1SliderChanged(int value)
{
    followSlider(enhancement.lensParam1, value);
    storeControls();
}

void SettingsPanel::onLensParam2DoubleSpinBoxChanged(double value)
{
    followSpinBox(enhancement.lensParam2Slider, value);
    storeControls();
}

void SettingsPanel::onLensParam2SliderChanged(int value)
{
    followSlider(enhancement.lensParam2, value);
    storeControls();
}

}  // namespace CameraDevice
