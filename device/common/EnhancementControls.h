#pragma once

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QSlider;
class QSpinBox;

namespace CameraDevice {

struct CameraSettings;

// The enhancement section of the GigE and stream-capture panels: denoise, unsharp mask and
// lens correction. Each double spin box pairs with a slider at hundredths of its value.
struct EnhancementControls {
    QGroupBox* denoise;
    QComboBox* denoiseMethod;
    QGroupBox* usmSharpen;
    QDoubleSpinBox* usmRadius;
    QSlider* usmRadiusSlider;
    QDoubleSpinBox* usmAmount;
    QSlider* usmAmountSlider;
    QSpinBox* usmThreshold;
    QSlider* usmThresholdSlider;
    QGroupBox* lensDistort;
    QDoubleSpinBox* lensBrighten;
    QSlider* lensBrightenSlider;
    QDoubleSpinBox* lensParam1;
    QSlider* lensParam1Slider;
    QDoubleSpinBox* lensParam2;
    QSlider* lensParam2Slider;

    // The controls of a panel form whose enhancement widgets have the shared names.
    template <typename Form>
    static EnhancementControls of(const Form& ui)
    {
        return {ui.denoiseGroupBox,           ui.denoiseMethodComboBox,       ui.usmSharpenGroupBox,
                ui.usmRadiusDoubleSpinBox,    ui.usmRadiusHorizontalSlider,   ui.usmAmountDoubleSpinBox,
                ui.usmAmountHorizontalSlider, ui.usmThresholdSpinBox,         ui.usmThresholdHorizontalSlider,
                ui.lensDistortGroupBox,       ui.lensBrightenDoubleSpinBox,   ui.lensBrightenHorizontalSlider,
                ui.lensParam1DoubleSpinBox,   ui.lensParam1HorizontalSlider,  ui.lensParam2DoubleSpinBox,
                ui.lensParam2HorizontalSlider};
    }

    // Shows the profile's values without running the controls' slots.
    void show(const CameraSettings& profile) const;
    void collect(CameraSettings& profile) const;
};

// Moves a slider to hundredths of its spin box's value (truncated toward zero), or a spin
// box to a slider's position, without running the moved control's slots.
void followSpinBox(QSlider* slider, double value);
void followSlider(QDoubleSpinBox* spinBox, int position);

}  // namespace CameraDevice
