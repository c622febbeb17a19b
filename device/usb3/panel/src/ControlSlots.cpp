/*
 * Turns a change of a control into a camera call and then a save of the current profile. Where a
 * value has both a spin box and a slider, the slot first brings the partner into line with the
 * partner's signals blocked, so one edit does not run two slots. saveCurrentSettings() reads the
 * controls back rather than taking the slot's argument, so the controls must agree before it is
 * called. The results of the camera calls are not checked here.
 */
#include <QSignalBlocker>

#include <vantri/CameraApi.h>

#include "CameraSettingWidget.h"
#include "CameraSettingWidgetPrivate.h"
#include "LibraryValues.h"

// The slots that send one control's value to the camera and keep it in the current profile.

namespace CameraDevice {

using namespace LibraryValues;

namespace {

// Sets the partner of the control the user moved. Without the blocker the partner's valueChanged
// would run its own slot, which would write a converted value back and send and save a second
// time.
template <typename Control, typename Value>
void showQuietly(Control* control, Value value)
{
    const QSignalBlocker blocker(control);
    control->setValue(value);
}

}  // namespace

void CameraSettingWidget::onImageTypeChanged(int)
{
    // The image type is kept in the profile alone; no camera call goes with it.
    saveCurrentSettings();
}

// Switched off, the manual controls start from where automatic exposure left the camera,
// which the periodic refresh may not have shown yet.
void CameraSettingWidget::onAutoExposure(bool on)
{
    // The automatic state is switched before the exposure is read back, so the values shown are
    // those at which the camera stopped adjusting. showCameraExposure() also refreshes the
    // exposure range before the manual controls are enabled.
    CameraSetAeState(cameraId(), asFlag(on));
    if (!on)
        showCameraExposure();
    enableExposureControls(on);
    saveCurrentSettings();
}

// Switched off, the gains start from where automatic white balance left the camera.
void CameraSettingWidget::onAutoWB(bool on)
{
    enableWhiteBalanceButtons(on);
    CameraSetAWBState(cameraId(), asFlag(on));
    if (!on)
        showCameraGains();
    saveCurrentSettings();
}

// The camera takes the three gains in one call, so a change of one colour resends the other two
// from their spin boxes. The save that follows reads the sliders instead, which is why callers
// align spin box and slider first.
void CameraSettingWidget::setColourGainsFromSpinBoxes()
{
    const Ui::CameraSettingWidget& ui = d->ui;
    CameraSetGain(cameraId(), static_cast<float>(ui.redDoubleSpinBox->value()),
                  static_cast<float>(ui.greenDoubleSpinBox->value()), static_cast<float>(ui.blueDoubleSpinBox->value()));
    saveCurrentSettings();
}

void CameraSettingWidget::onRedDoubleSpinBoxChanged(double value)
{
    // The slider holds hundredths of the gain: 1.5 in the spin box puts it at 150.
    showQuietly(d->ui.redScrollBar, sliderPosition(value * 100.0));
    setColourGainsFromSpinBoxes();
}

void CameraSettingWidget::onGreenDoubleSpinBoxChanged(double value)
{
    showQuietly(d->ui.greenScrollBar, sliderPosition(value * 100.0));
    setColourGainsFromSpinBoxes();
}

void CameraSettingWidget::onBlueDoubleSpinBoxChanged(double value)
{
    showQuietly(d->ui.blueScrollBar, sliderPosition(value * 100.0));
    setColourGainsFromSpinBoxes();
}

void CameraSettingWidget::onRedSliderChanged(int value)
{
    // The reverse conversion, 150 to 1.5, has to come before the shared call, which reads the spin
    // box and not the slider.
    showQuietly(d->ui.redDoubleSpinBox, value / 100.0);
    setColourGainsFromSpinBoxes();
}

void CameraSettingWidget::onGreenSliderChanged(int value)
{
    showQuietly(d->ui.greenDoubleSpinBox, value / 100.0);
    setColourGainsFromSpinBoxes();
}

void CameraSettingWidget::onBlueSliderChanged(int value)
{
    showQuietly(d->ui.blueDoubleSpinBox, value / 100.0);
    setColourGainsFromSpinBoxes();
}

void CameraSettingWidget::onGammaSpinChanged(int value)
{
    CameraSetGamma(cameraId(), asByte(value));
    saveCurrentSettings();
}

void CameraSettingWidget::onContrastSpinChanged(int value)
{
    CameraSetContrast(cameraId(), asByte(value));
    saveCurrentSettings();
}

void CameraSettingWidget::onSaturationSpinChanged(int value)
{
    CameraSetSaturation(cameraId(), asByte(value));
    saveCurrentSettings();
}

void CameraSettingWidget::onAeTargetSpinChanged(int value)
{
    CameraSetAeTarget(cameraId(), asByte(value));
    saveCurrentSettings();
}

void CameraSettingWidget::onAgDoubleSpinChanged(double value)
{
    // saveCurrentSettings() takes the analog gain from this slider, so it must be moved before the
    // save.
    showQuietly(d->ui.agScrollBar, sliderPosition(value * 100.0));
    CameraSetAnalogGain(cameraId(), static_cast<float>(value));
    saveCurrentSettings();
}

void CameraSettingWidget::onAgScrollBarChanged(int value)
{
    showQuietly(d->ui.agDoubleSpinBox, value / 100.0);
    CameraSetAnalogGain(cameraId(), static_cast<float>(value / 100.0));
    saveCurrentSettings();
}

void CameraSettingWidget::onEtDoubleSpinChanged(double milliseconds)
{
    // 2.5 ms makes 25000 units. The camera gets its value straight from the milliseconds, so the
    // slider's int limit does not cut it; the slider alone saturates.
    const double units = milliseconds * kExposureUnitsPerMs;
    CameraSetExposureTime(cameraId(), exposureUnits(milliseconds));
    showQuietly(d->ui.etScrollBar, sliderPosition(units));
    saveCurrentSettings();
}

void CameraSettingWidget::onEtScrollBarChanged(int value)
{
    CameraSetExposureTime(cameraId(), static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
    // The profile stores the spin box's milliseconds, so this must precede the save: a slider at
    // 25000 shows 2.5.
    showQuietly(d->ui.etDoubleSpinBox, value / kExposureUnitsPerMs);
    saveCurrentSettings();
}

void CameraSettingWidget::onSharpnessChecked(bool on)
{
    CameraSetEdgeEnhance(cameraId(), asFlag(on));
    // The strength goes out with the switch, because the slider may have changed since the camera
    // last received it. When switched off, the strength is not sent.
    if (on)
        CameraSetEdgeGain(cameraId(), asByte(d->ui.sharpnessSlider->value()));
    saveCurrentSettings();
}

void CameraSettingWidget::onSharpnessValueChanged(int value)
{
    CameraSetEdgeGain(cameraId(), asByte(value));
    saveCurrentSettings();
}

void CameraSettingWidget::onDenoiseChecked(bool on)
{
    CameraSetNoiseReductionState(cameraId(), asFlag(on));
    if (on)
        CameraSetNoiseReduction(cameraId(), d->ui.denoiseSlider->value());
    saveCurrentSettings();
}

void CameraSettingWidget::onDenoiseValueChanged(int)
{
    CameraSetNoiseReduction(cameraId(), d->ui.denoiseSlider->value());
    saveCurrentSettings();
}

void CameraSettingWidget::onNormal(bool)
{
    CameraSetFrameSpeed(cameraId(), 0);
    saveCurrentSettings();
}

void CameraSettingWidget::onHigh(bool)
{
    CameraSetFrameSpeed(cameraId(), 1);
    saveCurrentSettings();
}

void CameraSettingWidget::onSuper(bool)
{
    CameraSetFrameSpeed(cameraId(), 2);
    saveCurrentSettings();
}

void CameraSettingWidget::on50Hz(bool)
{
    CameraSetLightFrequency(cameraId(), 0);
    saveCurrentSettings();
}

void CameraSettingWidget::on60Hz(bool)
{
    CameraSetLightFrequency(cameraId(), 1);
    saveCurrentSettings();
}

void CameraSettingWidget::onVFlip(bool on)
{
    CameraSetMirror(cameraId(), kMirrorVertical, asFlag(on));
    saveCurrentSettings();
}

void CameraSettingWidget::onHFlip(bool on)
{
    CameraSetMirror(cameraId(), kMirrorHorizontal, asFlag(on));
    saveCurrentSettings();
}

void CameraSettingWidget::onMonochrome(bool on)
{
    CameraSetMonochrome(cameraId(), asFlag(on));
    saveCurrentSettings();
}

void CameraSettingWidget::onPreviewResolutionChanged(int index)
{
    // The stream is stopped around the change of preview size and started again afterwards. The
    // capture size below is set without interrupting the preview.
    CameraStop(cameraId());
    CameraSetImageSizeSel(cameraId(), index, kPreviewSelection);
    CameraPlay(cameraId());
    saveCurrentSettings();
}

void CameraSettingWidget::onCaptureResolutionChanged(int index)
{
    CameraSetImageSizeSel(cameraId(), index, kCaptureSelection);
    saveCurrentSettings();
}

}  // namespace CameraDevice
