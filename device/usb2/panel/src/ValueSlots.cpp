/*
 * Answers each change of a control in the same order: send the value to the library if it belongs
 * there, bring a paired control into step, then store the panel into the current profile. The
 * pairing has to come before the storing, because readFromControls takes some values from just one
 * control of a pair. The colour and demosaic slots skip the library while the kit pipeline is at
 * work. Values without a library setter here, such as sharpening, denoising and lens correction,
 * are stored only.
 */
#include <QDebug>
#include <QSignalBlocker>

#include <Controls/SpinBoxSlider.h>

#include "CameraSettingWidget.h"
#include "CameraSettingWidgetPrivate.h"
#include "CameraSettingsManager.h"
#include "LibraryCalls.h"

// The slots of the controls that change one value: each sends the value to the camera
// where the mode and the library offer a setter, then stores the controls into the
// current profile.

namespace CameraDevice {

namespace {

// Sliders of the sharpening and lens values count in hundredths of their spin box's unit.
constexpr double kSliderScale = 100.0;

// Shows 1.25 as 125. The slider is blocked because its own slot would write the whole hundredths
// back into the spin box, turning 1.257 into 1.25 while the user is still editing.
void showInSlider(QSlider* slider, double value)
{
    const QSignalBlocker blocker(slider);
    slider->setValue(static_cast<int>(value * kSliderScale));
}

// The reverse of showInSlider: 125 / 100.0 gives 1.25. Blocking the spin box keeps the pair from
// calling each other in turn.
void showInSpinBox(QDoubleSpinBox* spinBox, int sliderValue)
{
    const QSignalBlocker blocker(spinBox);
    spinBox->setValue(sliderValue / kSliderScale);
}

// Sends a frame speed; a speed the library refuses (the 2010 build refuses super speed at
// high bit depth) is not shown as chosen: the button of the speed in force is checked
// again and false returned.
bool sendFrameSpeed(CameraSettingWidgetPrivate& d, int speed)
{
    const auto setSpeed = d.device->libraryFunction<Usb2::CameraSetIntFn>("CameraSetFrameSpeed");
    // A library without this function counts as success, so the chosen speed is still stored. A
    // negative result is a refusal.
    if (!setSpeed || setSpeed(speed) >= 0)
        return true;
    Ui::CameraSettingWidget& ui = d.ui;
    // The profile still holds the former speed, because the callers store the panel only after
    // this function returns true.
    const int inForce = d.settingsManager->currentSettings().FrameSpeed;
    QRadioButton* button = ui.normalFSRadioButton;
    if (inForce == 1)
        button = ui.highFSRadioButton;
    else if (inForce == 2 && d.device->model().hasSuperSpeed)
        button = ui.superFSRadioButton;
    // Checking one radio button of a group unchecks another, and both emit signals. All three are
    // blocked so that going back does not send a speed again.
    const QSignalBlocker normal(ui.normalFSRadioButton);
    const QSignalBlocker high(ui.highFSRadioButton);
    const QSignalBlocker super(ui.superFSRadioButton);
    button->setChecked(true);
    return false;
}

}  // namespace

void CameraSettingWidget::onImageTypeChanged(int)
{
    updateCurrentSettings();
}

void CameraSettingWidget::onAutoExposure(bool on)
{
    Ui::CameraSettingWidget& ui = d->ui;
    // A 2010-form library runs its own auto exposure on every frame it streams; in kit mode
    // the device's software auto exposure works instead, so the library's stays off.
    const bool libraryKeepsItsOwnOff = d->device->model().is2010() && d->device->kitPipeline();
    // The condition groups as (on && !libraryKeepsItsOwnOff) ? 1 : 0. Switching on therefore sends
    // 0 for a 2010 model in kit mode and 1 in the other cases; switching off sends 0.
    setValue(*d->device, "CameraSetAeState", on && !libraryKeepsItsOwnOff ? 1 : 0);
    // Follows the same rule as setAutoExposureControls, which writeToControls uses while this slot
    // is blocked. Change the two together, or the panel will look different after a click and
    // after loading a profile.
    if (!d->device->kitPipeline()) {
        ui.agScrollBar->setEnabled(!on);
        ui.agSpinBox->setEnabled(!on);
    }
    ui.etScrollBar->setEnabled(!on);
    ui.etDoubleSpinBox->setEnabled(!on);
    ui.aeTargetScrollBar->setEnabled(on);
    ui.aeTargetSpinBox->setEnabled(on);
    updateCurrentSettings();
}

void CameraSettingWidget::onAwbMethodChanged(int)
{
    updateCurrentSettings();
}

void CameraSettingWidget::onDemosaicMethodChanged(int index)
{
    if (!d->device->kitPipeline())
        setValue(*d->device, "CameraSetB2RGBMode", d->ui.demosaicMethodComboBox->itemData(index).toInt());
    updateCurrentSettings();
}

// The library takes the three gains in one call, so a change of any colour sends all of them from
// the spin boxes. That is why the argument goes unused and the green and blue slots can simply
// call this one.
void CameraSettingWidget::onRedSpinChanged(int)
{
    if (!d->device->kitPipeline()) {
        const Ui::CameraSettingWidget& ui = d->ui;
        callLibrary<Usb2::CameraSetGainFn>(*d->device, "CameraSetGain", asWord(ui.redSpinBox->value()),
                                           asWord(ui.greenSpinBox->value()), asWord(ui.blueSpinBox->value()));
    }
    updateCurrentSettings();
}

void CameraSettingWidget::onGreenSpinChanged(int value)
{
    onRedSpinChanged(value);
}

void CameraSettingWidget::onBlueSpinChanged(int value)
{
    onRedSpinChanged(value);
}

// Brightness has no library setter here, so outside kit mode a move of the slider is neither sent
// nor stored.
void CameraSettingWidget::onBrightnessSliderChanged(int)
{
    if (d->device->kitPipeline())
        updateCurrentSettings();
}

void CameraSettingWidget::onGammaSpinChanged(int value)
{
    if (!d->device->kitPipeline())
        setValue(*d->device, "CameraSetGamma", asByte(value));
    updateCurrentSettings();
}

void CameraSettingWidget::onContrastSpinChanged(int value)
{
    if (!d->device->kitPipeline())
        setValue(*d->device, "CameraSetContrast", asByte(value));
    updateCurrentSettings();
}

void CameraSettingWidget::onSaturationSpinChanged(int value)
{
    if (!d->device->kitPipeline())
        setValue(*d->device, "CameraSetSaturation", asByte(value));
    updateCurrentSettings();
}

void CameraSettingWidget::onAeTargetSpinChanged(int value)
{
    setValue(*d->device, "CameraSetAeTarget", asByte(value));
    updateCurrentSettings();
}

void CameraSettingWidget::onAgSpinChanged(int value)
{
    setValue(*d->device, "CameraSetAnalogGain", asWord(value));
    updateCurrentSettings();
}

// The slider already counts rows, so its value is sent without conversion, even when no row time
// is known. The spin box must follow before the profile is stored, because the stored exposure is
// read from there.
void CameraSettingWidget::onEtScrollBarChanged(int rows)
{
    setValue(*d->device, "CameraSetExposureTime", rows);
    if (const std::uint32_t rowMicroseconds = rowTime(*d->device)) {
        const QSignalBlocker blocker(d->ui.etDoubleSpinBox);
        d->ui.etDoubleSpinBox->setValue(exposureMilliseconds(rows, rowMicroseconds));
    }
    updateCurrentSettings();
}

// The new time reaches the camera when the profile is next applied.
void CameraSettingWidget::onEtDoubleSpinChanged(double milliseconds)
{
    // Only the slider is brought into step. Without a row time it keeps its position, and the
    // milliseconds are stored all the same.
    if (const std::uint32_t rowMicroseconds = rowTime(*d->device)) {
        const QSignalBlocker blocker(d->ui.etScrollBar);
        d->ui.etScrollBar->setValue(exposureRows(milliseconds, rowMicroseconds));
    }
    updateCurrentSettings();
}

// The profile is stored only when the speed was not refused. After a refusal the former button is
// checked again and the profile already matches it.
void CameraSettingWidget::onNormal(bool)
{
    if (sendFrameSpeed(*d, 0))
        updateCurrentSettings();
}

void CameraSettingWidget::onHigh(bool)
{
    if (sendFrameSpeed(*d, 1))
        updateCurrentSettings();
}

// The Ombr camera's library has no super speed to send.
void CameraSettingWidget::onSuper(bool)
{
    // For the Ombr form the left side settles the condition, so sendFrameSpeed is not called and
    // the panel is stored directly.
    if (d->device->model().form == LibraryForm::Ombr2010 || sendFrameSpeed(*d, 2))
        updateCurrentSettings();
}

void CameraSettingWidget::on50Hz(bool)
{
    // The same codes as in the profile: 0 for 50 Hz, 1 for 60 Hz.
    setValue(*d->device, "CameraSetLightFrquency", 0);
    updateCurrentSettings();
}

void CameraSettingWidget::on60Hz(bool)
{
    setValue(*d->device, "CameraSetLightFrquency", 1);
    updateCurrentSettings();
}

void CameraSettingWidget::onVFlip(bool checked)
{
    callLibrary<Usb2::CameraSetMirrorFn>(*d->device, "CameraSetMirror", 1, checked ? 1 : 0);
    updateCurrentSettings();
}

void CameraSettingWidget::onHFlip(bool checked)
{
    callLibrary<Usb2::CameraSetMirrorFn>(*d->device, "CameraSetMirror", 0, checked ? 1 : 0);
    updateCurrentSettings();
}

void CameraSettingWidget::onMonochrome(bool checked)
{
    setValue(*d->device, "CameraSetMonochrome", checked ? 1 : 0);
    updateCurrentSettings();
}

void CameraSettingWidget::onCaptureResolutionChanged(int)
{
    updateCurrentSettings();
}

// The region is not sent to the camera from here; it only goes into the profile.
void CameraSettingWidget::onROIChanged(int)
{
    updateCurrentSettings();
}

void CameraSettingWidget::onResetROI()
{
    Ui::CameraSettingWidget& ui = d->ui;
    {
        // The inner block ends before the profile is stored, so the four changes lead to one store
        // with the whole region in place. The width and height maxima equal the frame size set
        // with the resolution.
        const QSignalBlocker x(ui.xSpinBoxSlider);
        const QSignalBlocker y(ui.ySpinBoxSlider);
        const QSignalBlocker w(ui.wSpinBoxSlider);
        const QSignalBlocker h(ui.hSpinBoxSlider);
        ui.xSpinBoxSlider->setValue(0);
        ui.ySpinBoxSlider->setValue(0);
        ui.wSpinBoxSlider->setValue(ui.wSpinBoxSlider->maximum());
        ui.hSpinBoxSlider->setValue(ui.hSpinBoxSlider->maximum());
    }
    updateCurrentSettings();
}

void CameraSettingWidget::onDenoiseChecked(bool)
{
    updateCurrentSettings();
}

void CameraSettingWidget::onDenoiseMethodChanged(int)
{
    updateCurrentSettings();
}

void CameraSettingWidget::onUsmSharpenCheckBoxChanged(bool)
{
    updateCurrentSettings();
}

void CameraSettingWidget::onUsmThresholdSliderChanged(int)
{
    updateCurrentSettings();
}

void CameraSettingWidget::onLensDistortCheckBoxChanged(bool)
{
    updateCurrentSettings();
}

void CameraSettingWidget::onUsmRadiusDoubleSpinBoxChanged(double value)
{
    showInSlider(d->ui.usmRadiusHorizontalSlider, value);
    updateCurrentSettings();
}

void CameraSettingWidget::onUsmAmountDoubleSpinBoxChanged(double value)
{
    showInSlider(d->ui.usmAmountHorizontalSlider, value);
    updateCurrentSettings();
}

void CameraSettingWidget::onLensBrightenDoubleSpinBoxChanged(double value)
{
    showInSlider(d->ui.lensBrightenHorizontalSlider, value);
    updateCurrentSettings();
}

void CameraSettingWidget::onLensParam1DoubleSpinBoxChanged(double value)
{
    showInSlider(d->ui.lensParam1HorizontalSlider, value);
    updateCurrentSettings();
}

void CameraSettingWidget::onLensParam2DoubleSpinBoxChanged(double value)
{
    showInSlider(d->ui.lensParam2HorizontalSlider, value);
    updateCurrentSettings();
}

// The spin box is set before storing, because readFromControls reads the radius from it and not
// from the slider. Storing first would save the previous radius. The amount and lens sliders below
// depend on the same order.
void CameraSettingWidget::onUsmRadiusSliderChanged(int value)
{
    showInSpinBox(d->ui.usmRadiusDoubleSpinBox, value);
    updateCurrentSettings();
}

void CameraSettingWidget::onUsmAmountSliderChanged(int value)
{
    showInSpinBox(d->ui.usmAmountDoubleSpinBox, value);
    updateCurrentSettings();
}

void CameraSettingWidget::onLensBrightenSliderChanged(int value)
{
    showInSpinBox(d->ui.lensBrightenDoubleSpinBox, value);
    updateCurrentSettings();
}

void CameraSettingWidget::onLensParam1SliderChanged(int value)
{
    showInSpinBox(d->ui.lensParam1DoubleSpinBox, value);
    updateCurrentSettings();
}

void CameraSettingWidget::onLensParam2SliderChanged(int value)
{
    showInSpinBox(d->ui.lensParam2DoubleSpinBox, value);
    updateCurrentSettings();
}

// This slot and the two after it send modes 0, 1 and 2 in turn, whether or not the kit pipeline is
// active.
void CameraSettingWidget::onLine(bool)
{
    setValue(*d->device, "CameraSetB2RGBMode", 0);
    updateCurrentSettings();
}

void CameraSettingWidget::onHamilton(bool)
{
    setValue(*d->device, "CameraSetB2RGBMode", 1);
    updateCurrentSettings();
}

void CameraSettingWidget::onLaroche(bool)
{
    setValue(*d->device, "CameraSetB2RGBMode", 2);
    updateCurrentSettings();
}

// No control is connected to these: every control applies its change at once, and the host
// takes the snapshots.
void CameraSettingWidget::onApply() {}

void CameraSettingWidget::onMultiSnap() {}

// Writes the library's exposure in rows to the debug output and changes nothing. It prints 0 when
// the call writes no value.
void CameraSettingWidget::onTestTimer()
{
    int rows = 0;
    callLibrary<Usb2::CameraGetIntFn>(*d->device, "CameraGetExposureTime", &rows);
    qDebug() << "exposure time = " << rows;
}

}  // namespace CameraDevice
