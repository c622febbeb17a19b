/*
 * Carries the enhancement values between a profile and the panel's controls: show() fills the
 * controls and collect() reads them back. Controls are set with their signals blocked, because the
 * panel stores its controls on every change and would otherwise write a half-filled panel into the
 * profile. Where a slider and a spin box share a value, the spin box holds the exact one and is
 * the one collected.
 */
#include "EnhancementControls.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "CameraSettings.h"

namespace CameraDevice {

namespace {

// Slider positions are hundredths of the spin boxes' values, truncated toward zero.
int sliderPosition(double value)
{
    // For example 0.5 gives 50, 2.345 gives 234 and -7.005 gives -700.
    return static_cast<int>(value * 100.0);
}

void showPair(QDoubleSpinBox* spinBox, QSlider* slider, double value)
{
    const QSignalBlocker spinBoxBlocker(spinBox);
    const QSignalBlocker sliderBlocker(slider);
    spinBox->setValue(value);
    slider->setValue(sliderPosition(value));
}

template <typename Control, typename Value>
void showChecked(Control* control, Value value)
{
    const QSignalBlocker blocker(control);
    control->setChecked(value);
}

}  // namespace

void followSpinBox(QSlider* slider, double value)
{
    // Without the blocker the slider would write its rounded value back: 1.239 typed in the spin
    // box gives position 123, which would turn the entry into 1.23.
    const QSignalBlocker blocker(slider);
    slider->setValue(sliderPosition(value));
}

void followSlider(QDoubleSpinBox* spinBox, int position)
{
    const QSignalBlocker blocker(spinBox);
    // Dividing by 100.0 keeps the fraction: position 150 gives 1.5, where integer division would
    // give 1.
    spinBox->setValue(position / 100.0);
}

void EnhancementControls::show(const CameraSettings& profile) const
{
    showChecked(usmSharpen, profile.UsmSharpen);
    showPair(usmRadius, usmRadiusSlider, profile.UsmRadius);
    showPair(usmAmount, usmAmountSlider, profile.UsmAmount);
    {
        // The threshold is a whole number, so both controls take it unscaled.
        const QSignalBlocker spinBoxBlocker(usmThreshold);
        const QSignalBlocker sliderBlocker(usmThresholdSlider);
        usmThreshold->setValue(profile.UsmThreshold);
        usmThresholdSlider->setValue(profile.UsmThreshold);
    }
    showChecked(denoise, profile.isDenoise);
    {
        const QSignalBlocker blocker(denoiseMethod);
        // A method the list does not offer gives index -1, which leaves the box without a
        // selection.
        denoiseMethod->setCurrentIndex(denoiseMethod->findData(profile.DenoiseMethod));
    }
    showChecked(lensDistort, profile.LensDistort);
    showPair(lensBrighten, lensBrightenSlider, profile.LensDistortBrighten);
    showPair(lensParam1, lensParam1Slider, profile.LensDistortParam1);
    showPair(lensParam2, lensParam2Slider, profile.LensDistortParam2);
}

void EnhancementControls::collect(CameraSettings& profile) const
{
    profile.UsmSharpen = usmSharpen->isChecked();
    profile.UsmRadius = usmRadius->value();
    profile.UsmAmount = usmAmount->value();
    profile.UsmThreshold = usmThreshold->value();
    profile.isDenoise = denoise->isChecked();
    // With nothing selected there is no data to read, so method 0 is stored; a method unknown to
    // the list therefore becomes 0 once the controls are collected.
    profile.DenoiseMethod = denoiseMethod->currentIndex() < 0 ? 0 : denoiseMethod->currentData().toInt();
    profile.LensDistort = lensDistort->isChecked();
    profile.LensDistortBrighten = lensBrighten->value();
    profile.LensDistortParam1 = lensParam1->value();
    profile.LensDistortParam2 = lensParam2->value();
}

}  // namespace CameraDevice
